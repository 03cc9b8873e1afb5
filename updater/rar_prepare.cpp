/*
 * Chooses the RAR 5 or RAR 4 preparation by the archive's leading signature and hands it the
 * bytes, a password callback and the key store. Unpacked data is later judged against the file
 * facts kept from the headers.
 */
#include "updater/rar_prepare.h"

#include <algorithm>
#include <cstring>

#include "updater/rar4_prepare.h"
#include "updater/rar5_prepare.h"
#include "updater/rar_derived_keys.h"
#include "updater/rar_keys.h"

namespace tarnex {

// A caller may read just kRarSignatureSize bytes before asking, so a signature longer than that
// could never match.
static_assert(kRarSignatureSize >= sizeof kRar5Signature && kRarSignatureSize >= sizeof kRar4Signature);

namespace {

template <size_t N>
bool StartsWith(const uint8_t* data, size_t size, const uint8_t (&signature)[N]) {
  return size >= N && std::memcmp(data, signature, N) == 0;
}

}  // namespace

bool HasRarSignature(const uint8_t* data, size_t size) {
  return StartsWith(data, size, kRar5Signature) || StartsWith(data, size, kRar4Signature);
}

PrepareStatus PrepareArchive(ArchiveBytes bytes, const std::function<std::string()>& password,
                             PreparedArchive& out, PrepareRule rule, RarDerivedKeys* derived) {
  RarDerivedKeys own;
  RarDerivedKeys& keys = derived ? *derived : own;
  // Cleared before the signature test, so even a kNotRar result leaves nothing of an earlier
  // archive in `out`.
  out = PreparedArchive{};
  // The password is asked for once, when the first encrypted part needs it.
  std::optional<std::string> known;
  const PasswordSource ask = [&]() -> const std::string& {
    if (!known) known = password();
    return *known;
  };
  if (StartsWith(bytes.data(), bytes.size(), kRar5Signature)) return PrepareRar5(std::move(bytes), ask, keys, rule, out);
  if (StartsWith(bytes.data(), bytes.size(), kRar4Signature)) return PrepareRar4(std::move(bytes), ask, keys, rule, out);
  return PrepareStatus::kNotRar;
}

bool CrcMatches(const RarFileFacts& file, uint32_t crc) {
  if (!file.hasCrc) return true;
  // A keyed checksum is compared by keying the computed CRC the same way.
  return (file.keyedCrc ? Rar5KeyedCrc(crc, file.hashKey) : crc) == file.storedCrc;
}

}  // namespace tarnex
