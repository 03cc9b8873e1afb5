#pragma once
// Entries forged the way someone who holds a genuine encrypted archive, but
// not its password, builds them: the genuine first file's key material and
// first cipher block reused, so the entry decrypts with the password to
// bytes the forger chose (RAR 5, through an IV of the forger's own) or to
// the start of a file the forger can read (RAR 4, whose IV the password
// fixes), with whatever checksum the forger can compute.

#include <cstdint>
#include <string>

namespace updatertest {

// What the forged RAR 5 entry's encryption record and file flags hold.
enum class Rar5Forgery {
  // Flags 1: the genuine check value, no keyed checksums; a plain CRC-32
  // of the chosen bytes.
  kCheckValuePlainCrc,
  // Flags 1 and no checksum at all.
  kCheckValueNoChecksum,
  // Flags 3, as the genuine entry has them, with the file's CRC flag
  // cleared.
  kKeyedSumsNoChecksum,
};

// A RAR 5 archive (plain headers) of one stored entry `name` whose data
// decrypts to `wanted` (at most 16 bytes), built from `genuine`, whose
// first file begins with the 16 or more bytes `knownStart`.
std::string ForgeRar5Entry(const std::string& genuine, const std::string& knownStart, const std::string& name,
                           const std::string& wanted, Rar5Forgery forgery);

// `genuine` (plain headers) with the first 12 bytes of its first file,
// which begins with `knownStart` and holds `size` bytes, made `wanted`
// through that file's IV alone: the next four bytes are changed so that its
// CRC-32, and so the checksum the password keys, stays what it was.
std::string ForgeRar5FirstBlock(const std::string& genuine, const std::string& knownStart, size_t size,
                                const std::string& wanted);

// A RAR 5 archive (plain headers) of one entry `name` with the Unix
// permission bits `mode`, relabelled from `genuine`'s first file, stored
// and holding exactly `known`: marked packed, its IV chosen so that its
// first cipher block, all the data it keeps, decrypts to one compressed
// block of four literal bytes whose CRC-32 is `known`'s. Its salt, check
// value and keyed CRC-32 stay the genuine ones. Those bytes in `holds`.
std::string ForgeRar5Relabel(const std::string& genuine, const std::string& known, const std::string& name,
                             uint32_t mode, std::string& holds);

// A RAR 4 archive (plain headers) of one stored entry `name` holding the
// first `size` (at most 16) bytes of `genuine`'s first file, which begins
// with `knownStart`, its plain CRC-32 recomputed.
std::string ForgeRar4Entry(const std::string& genuine, const std::string& knownStart, const std::string& name,
                           size_t size);

}  // namespace updatertest
