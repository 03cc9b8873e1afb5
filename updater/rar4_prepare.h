#pragma once
// RAR 4 archives: headers read and, when encrypted, rewritten unencrypted.

#include <functional>
#include <string>

#include "updater/rar_bytes.h"
#include "updater/rar_prepare.h"

namespace tarnex {

inline constexpr uint8_t kRar4Signature[7] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};

// Gives the password, asking for it the first time.
using PasswordSource = std::function<const std::string&()>;

PrepareStatus PrepareRar4(ArchiveBytes bytes, const PasswordSource& password, RarDerivedKeys& derived,
                          PrepareRule rule, PreparedArchive& out);

// The header checksum: the low half of the CRC-32 from the type byte on.
inline uint16_t Rar4HeaderCrc(const uint8_t* header, size_t size) {
  return static_cast<uint16_t>(Crc32(header + 2, size - 2) & 0xFFFF);
}

// RAR 4 header types and flags the updater reads or rewrites.
enum : uint8_t { kRar4Main = 0x73, kRar4File = 0x74, kRar4OldComment = 0x75, kRar4SubBlock = 0x7A, kRar4End = 0x7B };
enum : uint16_t {
  kRar4MainVolume = 0x0001,
  kRar4MainComment = 0x0002,
  kRar4MainSolid = 0x0008,
  kRar4MainEncryptedHeaders = 0x0080,
  kRar4FileEncrypted = 0x0004,
  kRar4FileSolid = 0x0010,
  kRar4FileDirectory = 0x00E0,
  kRar4FileLarge = 0x0100,
  kRar4FileUnicode = 0x0200,
  kRar4FileSalt = 0x0400,
  kRar4FileExtTime = 0x1000,
  kRar4LongBlock = 0x8000,
};
inline constexpr size_t kRar4FileFixedSize = 32;
inline constexpr uint8_t kRar4Stored = 0x30;
// Host systems whose file headers carry a Unix mode as their attributes.
inline constexpr uint8_t kRar4HostUnix = 3;
inline constexpr uint8_t kRar4HostMacOs = 4;
inline constexpr uint8_t kRar4HostBeOs = 5;

}  // namespace tarnex
