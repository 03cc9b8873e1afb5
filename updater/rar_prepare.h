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
  // Every header after the first is encrypted with the password.
  bool headersEncrypted = false;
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
  // More key derivations asked for than kRar5MaxKeyDerivations.
  kTooManyKeyDerivations,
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

// `password` is asked once, when the first encrypted part is met.
PrepareStatus PrepareArchive(ArchiveBytes bytes, const std::function<std::string()>& password,
                             PreparedArchive& out);

// Whether the CRC-32 of the unpacked data matches the file's checksum (true
// when it has none).
bool CrcMatches(const RarFileFacts& file, uint32_t crc);

}  // namespace tarnex
