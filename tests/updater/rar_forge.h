#pragma once
// Entries forged the way someone who holds a genuine encrypted archive, but
// not its password, builds them: the genuine first file's key material and
// first cipher block reused, so the entry decrypts with the password to
// bytes the forger chose (RAR 5, through an IV of the forger's own) or to
// the start of a file the forger can read (RAR 4, whose IV the password
// fixes), with whatever checksum the forger can compute.

#include <cstdint>
#include <string>

#include "tests/support/rar_writer.h"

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

// A RAR 4 folder header in plain, with no data, as anyone writes one
// without the password: a Unix mode 040755, or made on Windows, the
// directory attribute.
std::string Rar4FolderHeader(const std::string& name, bool windows);

// A RAR 4 end-of-archive header in plain.
std::string Rar4EndHeader();

// `archive` (plain RAR 4 headers) with each encrypted file header given a
// salt of its own, its checksum made to fit: the data no longer decrypts,
// but each salt would cost a key derivation.
std::string Rar4SaltPerFile(const std::string& archive);

// The label of a file block in plain RAR 5 headers, which anyone reads and
// rewrites without the password (the header's checksum is a plain CRC-32):
// its name, attributes (a Unix mode, or DOS attributes) and host system.
// The block's encryption record, checksums and data stay the genuine ones.
struct Rar5Label {
  std::string name;
  uint64_t attributes = 0;
  uint64_t host = 0;
};
Rar5Label ReadRar5Label(const testsupport::Rar5Block& file);
void WriteRar5Label(testsupport::Rar5Block& file, const Rar5Label& label);
// A folder block of anyone's making: folders carry no data, so no password.
testsupport::Rar5Block Rar5FolderBlock(const std::string& name);

// `genuine` (encrypted RAR 5 headers, made with `password`) with the
// attributes of its `fileIndex`th file block (folders counted) made
// `attributes` through the IV before that header, as its holder does
// without the password: the new value is written in as many bytes as the
// old one took, within the header's first cipher block, and the header's
// CRC-32 put right the same way (CRC-32 is linear). The password serves
// only to find those bytes, which the holder infers from sizes and rar's
// habits.
std::string FlipRar5HeaderAttributes(const std::string& genuine, const std::string& password, size_t fileIndex,
                                     uint64_t attributes);

}  // namespace updatertest
