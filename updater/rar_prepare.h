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

namespace tarnex {

// What the headers tell of one file (in header order).
struct RarFileFacts {
  std::string name;
  uint64_t unpackedSize = 0;
  int32_t unpackVersion = 0;  // 29 for RAR 4 ("2.9"), 50 for RAR 5
  int32_t method = 0;         // 0x30 stored ... 0x35 best
  uint32_t attributes = 0;
  bool directory = false;
  bool encrypted = false;
  // The password does not fit this file's data (check value or checksum).
  bool wrongPassword = false;
  // The stored checksum is keyed (RAR 5 with MAC): the reader checks the
  // unpacked data against it with CheckKeyedCrc.
  bool keyedCrc = false;
  uint32_t storedCrc = 0;
  std::array<uint8_t, 32> hashKey{};
};

struct PreparedArchive {
  std::vector<uint8_t> bytes;  // what libarchive reads
  std::vector<RarFileFacts> files;
  bool rar4 = false;
  bool solid = false;
  bool multiVolume = false;
};

enum class PrepareStatus {
  kOk,
  kNotRar,          // no RAR signature
  kBrokenHeader,    // a header does not parse or fails its checksum
  kWrongPassword,   // encrypted headers that the password does not open
};

// `password` is asked once, when the first encrypted part is met.
PrepareStatus PrepareArchive(std::vector<uint8_t> bytes, const std::function<std::string()>& password,
                             PreparedArchive& out);

// Whether the CRC-32 of unpacked data matches a keyed RAR 5 checksum.
bool CheckKeyedCrc(const RarFileFacts& file, uint32_t crc);

}  // namespace tarnex
