#include "updater/rar_keys.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <memory>

#include "platform/text/utf16.h"
#include "updater/rar4_sha1.h"

namespace tarnex {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::array<uint8_t, 32> Pbkdf2(const std::string& password, const std::array<uint8_t, 16>& salt, int iterations) {
  std::array<uint8_t, 32> out{};
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                    iterations, EVP_sha256(), static_cast<int>(out.size()), out.data());
  return out;
}

}  // namespace

Rar4Keys DeriveRar4Keys(const std::string& password, const std::array<uint8_t, 8>& salt) {
  // The seed is changed by the hash as it goes (see Rar4Sha1).
  std::vector<uint8_t> seed = text::ToUtf16LeBytes(password);
  seed.insert(seed.end(), salt.begin(), salt.end());
  constexpr uint32_t kRounds = 0x40000;
  Rar4Keys keys;
  Rar4Sha1 sha;
  for (uint32_t i = 0; i < kRounds; ++i) {
    sha.Update(seed.data(), seed.size());
    uint8_t counter[3] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i >> 16)};
    sha.Update(counter, sizeof counter);
    // Each sixteenth of the way, the low byte of the fifth digest word
    // gives one byte of the IV.
    if (i % (kRounds / 16) == 0) keys.iv[i / (kRounds / 16)] = sha.Digest()[19];
  }
  const std::array<uint8_t, 20> digest = sha.Digest();
  // The key is the first four digest words, each taken low byte first.
  for (int word = 0; word < 4; ++word)
    for (int byte = 0; byte < 4; ++byte) keys.key[word * 4 + byte] = digest[word * 4 + 3 - byte];
  return keys;
}

Rar5Keys DeriveRar5Keys(const std::string& password, const std::array<uint8_t, 16>& salt, int kdfCount) {
  // The hash key and the password check continue the same PBKDF2 chain 16
  // and 32 rounds further, which is PBKDF2 with that many more iterations.
  const int iterations = 1 << kdfCount;
  Rar5Keys keys;
  keys.key = Pbkdf2(password, salt, iterations);
  keys.hashKey = Pbkdf2(password, salt, iterations + 16);
  const std::array<uint8_t, 32> check = Pbkdf2(password, salt, iterations + 32);
  for (size_t i = 0; i < check.size(); ++i) keys.passwordCheck[i % 8] ^= check[i];
  return keys;
}

std::array<uint8_t, 12> Rar5CheckValue(const std::array<uint8_t, 8>& passwordCheck) {
  uint8_t sum[SHA256_DIGEST_LENGTH];
  unsigned int size = 0;
  EVP_Digest(passwordCheck.data(), passwordCheck.size(), sum, &size, EVP_sha256(), nullptr);
  std::array<uint8_t, 12> value{};
  std::copy(passwordCheck.begin(), passwordCheck.end(), value.begin());
  std::copy(sum, sum + 4, value.begin() + 8);
  return value;
}

uint32_t Rar5KeyedCrc(uint32_t crc, const std::array<uint8_t, 32>& hashKey) {
  const uint8_t raw[4] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc >> 16),
                          static_cast<uint8_t>(crc >> 24)};
  uint8_t mac[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  HMAC(EVP_sha256(), hashKey.data(), static_cast<int>(hashKey.size()), raw, sizeof raw, mac, &size);
  uint32_t keyed = 0;
  for (unsigned int i = 0; i < size; ++i) keyed ^= static_cast<uint32_t>(mac[i]) << ((i & 3) * 8);
  return keyed;
}

std::array<uint8_t, 32> Rar5KeyedBlake2(const std::array<uint8_t, 32>& digest, const std::array<uint8_t, 32>& hashKey) {
  std::array<uint8_t, 32> keyed{};
  unsigned int size = 0;
  HMAC(EVP_sha256(), hashKey.data(), static_cast<int>(hashKey.size()), digest.data(), digest.size(), keyed.data(),
       &size);
  return keyed;
}

bool AesCbc(bool encrypt, const uint8_t* key, size_t keySize, const uint8_t* iv, uint8_t* data, size_t size) {
  if (size % 16 != 0 || (keySize != 16 && keySize != 32)) return false;
  if (size == 0) return true;
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  const EVP_CIPHER* cipher = keySize == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc();
  if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1) return false;
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::vector<uint8_t> out(size + 16);
  int written = 0;
  int last = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, data, static_cast<int>(size)) != 1) return false;
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) return false;
  if (static_cast<size_t>(written + last) != size) return false;
  std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size), data);
  return true;
}

}  // namespace tarnex
