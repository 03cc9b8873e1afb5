#pragma once
// RAR 5 archives: headers read and, when encrypted, rewritten unencrypted.

#include <optional>

#include "updater/rar4_prepare.h"

namespace tarnex {

inline constexpr uint8_t kRar5Signature[8] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};

PrepareStatus PrepareRar5(ArchiveBytes bytes, const PasswordSource& password, RarDerivedKeys& derived,
                          PrepareRule rule, PreparedArchive& out);

// RAR 5 header types, flags and records the updater reads or rewrites.
enum : uint64_t {
  kRar5Main = 1,
  kRar5File = 2,
  kRar5Service = 3,
  kRar5Crypt = 4,
  kRar5End = 5,
  kRar5HasExtra = 0x0001,
  kRar5HasData = 0x0002,
  kRar5MainVolume = 0x0001,
  kRar5MainSolid = 0x0004,
  kRar5FileDirectory = 0x0001,
  kRar5FileTime = 0x0002,
  kRar5FileCrc = 0x0004,
  kRar5RecordCrypt = 0x01,
  kRar5RecordHash = 0x02,
  kRar5RecordRedirection = 0x05,
  kRar5HashBlake2 = 0,
  kRar5UnixLink = 1,
  kRar5WindowsLink = 2,
  kRar5Junction = 3,
  kRar5HardLink = 4,
  kRar5FileCopy = 5,
  kRar5CryptCheck = 0x0001,
  kRar5CryptKeyedSums = 0x0002,
  kRar5HostWindows = 0,
  kRar5HostUnix = 1,
};

// One block's header: CRC-32, size, type, flags (the extra and data bits
// set from what is given), the sizes, body and extra area.
Bytes Rar5BlockHeader(uint64_t type, uint64_t flags, const Bytes& body, const Bytes& extra,
                      std::optional<uint64_t> dataSize);
// Appends that header and the data.
void AppendRar5Block(Bytes& out, uint64_t type, uint64_t flags, const Bytes& body, const Bytes& extra,
                     const Bytes* data);

}  // namespace tarnex
