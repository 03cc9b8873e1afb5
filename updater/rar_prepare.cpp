#include "updater/rar_prepare.h"

#include <algorithm>
#include <cstring>

#include "updater/rar4_prepare.h"
#include "updater/rar5_prepare.h"
#include "updater/rar_keys.h"

namespace tarnex {

static_assert(kRarSignatureSize >= sizeof kRar5Signature && kRarSignatureSize >= sizeof kRar4Signature);

bool HasRarSignature(const uint8_t* data, size_t size) {
  return (size >= sizeof kRar5Signature && std::memcmp(data, kRar5Signature, sizeof kRar5Signature) == 0) ||
         (size >= sizeof kRar4Signature && std::memcmp(data, kRar4Signature, sizeof kRar4Signature) == 0);
}

PrepareStatus PrepareArchive(ArchiveBytes bytes, const std::function<std::string()>& password,
                             PreparedArchive& out) {
  out = PreparedArchive{};
  // The password is asked for once, when the first encrypted part needs it.
  std::optional<std::string> known;
  const PasswordSource ask = [&]() -> const std::string& {
    if (!known) known = password();
    return *known;
  };
  if (bytes.size() >= sizeof kRar5Signature &&
      std::memcmp(bytes.data(), kRar5Signature, sizeof kRar5Signature) == 0)
    return PrepareRar5(std::move(bytes), ask, out);
  if (bytes.size() >= sizeof kRar4Signature &&
      std::memcmp(bytes.data(), kRar4Signature, sizeof kRar4Signature) == 0)
    return PrepareRar4(std::move(bytes), ask, out);
  return PrepareStatus::kNotRar;
}

bool CrcMatches(const RarFileFacts& file, uint32_t crc) {
  if (!file.hasCrc) return true;
  return (file.keyedCrc ? Rar5KeyedCrc(crc, file.hashKey) : crc) == file.storedCrc;
}

}  // namespace tarnex
