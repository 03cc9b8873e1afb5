#pragma once
// Reads the headers of a RAR 4 or RAR 5 archive and, when it is encrypted,
// turns it into the equivalent unencrypted archive: headers and file data
// decrypted, encryption flags and records cleared, sizes and header
// checksums made to fit, so libarchive can list, test and extract it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "updater/archive_bytes.h"

namespace tarnex {

// What the headers tell of one file (in header order).
struct RarFileFacts {
  std::string name;
  uint64_t unpackedSize = 0;
  int32_t unpackVersion = 0;  // 29 for RAR 4 ("2.9"), 50 for RAR 5
  int32_t method = 0;         // 0x30 stored ... 0x35 best
  uint32_t attributes = 0;
  // The attributes are a Unix mode (host OS Unix); an archive made on
  // Windows carries DOS attributes there, so no mode of its own.
  bool unixMode = true;
  bool directory = false;
  // A redirection record: a link, junction or file copy in place of data,
  // with its type and target (RAR 5).
  bool redirection = false;
  uint64_t redirectionType = 0;
  std::string redirectionTarget;
  bool encrypted = false;
  // The file's data carries a checksum within encrypted headers (RAR 5 and
  // RAR 4), which only the password it was made with can write. Only such a
  // file shows the password made it: a check value depends on the password
  // and salt alone, beside a readable IV and method a CRC-32, keyed or not,
  // is made to fit by anyone who splices or relabels genuine cipher blocks,
  // and a keyed hash beside plain headers proves the contents but not the
  // name, folder, mode or type they are written under.
  bool passwordSum = false;
  // The password does not fit this file's data (check value or checksum).
  bool wrongPassword = false;
  // The CRC-32 of the unpacked data, which the reader checks with
  // CrcMatches (libarchive leaves stored RAR 5 data unchecked); keyed when
  // the archive keys its checksums with the password (RAR 5 with MAC).
  bool hasCrc = false;
  bool keyedCrc = false;
  uint32_t storedCrc = 0;
  // The BLAKE2sp hash a RAR 5 file may carry with or instead of the CRC,
  // checked the same way (DataSums); keyed like the CRC.
  bool hasBlake2 = false;
  bool keyedBlake2 = false;
  std::array<uint8_t, 32> storedBlake2{};
  std::array<uint8_t, 32> hashKey{};
};

// The archive comment as the headers hold it.
struct RarComment {
  enum class State { kNone, kFound, kBroken, kUnknownFormat };
  State state = State::kNone;
  // Found: either its text as stored, or (packed or encrypted) a one-file
  // archive that unpacks to it, with the facts of that file.
  std::vector<uint8_t> text;
  std::vector<uint8_t> archive;
  RarFileFacts facts;
};

struct PreparedArchive {
  ArchiveBytes bytes;  // what libarchive reads
  std::vector<RarFileFacts> files;
  RarComment comment;
  bool rar4 = false;
  // Every header after the first is encrypted with the password: RAR 5's
  // encryption header is the first block after the signature, RAR 4's main
  // header comes first and says so.
  bool headersEncrypted = false;
  // An encryption header (RAR 5), or a main header saying the headers are
  // encrypted (RAR 4), came after a block read in plain: no archiver puts
  // one there. Read under PrepareRule::kEncryptedHeaders, nothing after it
  // was read.
  bool encryptedAfterPlain = false;
  // The end block came first, read in plain: no archive came before it, and
  // what follows it (the encrypted headers of another) is never read.
  bool endedFirst = false;
  bool solid = false;
  bool multiVolume = false;
};

enum class PrepareStatus {
  kOk,
  kNotRar,          // no RAR signature
  kBrokenHeader,    // a header does not parse or fails its checksum
  kWrongPassword,   // encrypted headers whose check value refuses the password
  // Encrypted headers that do not decrypt, with nothing to tell a wrong
  // password from damage.
  kBrokenHeaderOrWrongPassword,
  // More key derivations asked for than kRarMaxKeyDerivations.
  kTooManyKeyDerivations,
  // Under PrepareRule::kEncryptedHeaders, a block read in plain: the files
  // hold what the plain headers tell, no key was derived and no data
  // decrypted, so the bytes are nothing to read.
  kHeadersNotEncrypted,
  // A file header whose mode names another type than the header does (a
  // file whose mode says folder, link, device, FIFO or socket, a folder
  // whose mode says anything else): a damaged header, whose entry the
  // reader would make what the mode says.
  kTypeAndModeDisagree,
};

// Whether the bytes begin with the signature of a RAR 4 or RAR 5 archive.
bool HasRarSignature(const uint8_t* data, size_t size);
// The most bytes HasRarSignature looks at.
inline constexpr size_t kRarSignatureSize = 8;

// Which archives get their keys derived.
enum class PrepareRule {
  kAnyArchive,
  // Only one whose every header is encrypted (`rar a -hp`): any other is
  // known refused once its first block is read in plain, and is read no
  // further than its plain headers, with no key derived (a salt per file
  // header would cost one derivation each).
  kEncryptedHeaders,
};

class RarDerivedKeys;

// `password` is asked once, when the first encrypted part is met. Keys come
// from `derived`, which keeps them for the next preparation of the run; a
// preparation without one derives its own.
PrepareStatus PrepareArchive(ArchiveBytes bytes, const std::function<std::string()>& password,
                             PreparedArchive& out, PrepareRule rule = PrepareRule::kAnyArchive,
                             RarDerivedKeys* derived = nullptr);

// Whether the CRC-32 of the unpacked data matches the file's checksum (true
// when it has none).
bool CrcMatches(const RarFileFacts& file, uint32_t crc);

}  // namespace tarnex
