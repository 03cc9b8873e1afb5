// The RAR 5 chain runs HMAC-SHA256 rounds on SHA-256 states keyed once,
// which the low-level interface gives without an allocation per round.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "updater/rar_keys.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/text/utf16.h"
#include "updater/rar4_sha1.h"

namespace tarnex {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
using Digest = std::array<uint8_t, SHA256_DIGEST_LENGTH>;

std::atomic<uint64_t> derivationsDone{0};
std::atomic<uint64_t> roundsDone{0};

// HMAC-SHA256 under one key: the inner and outer states are keyed once and
// copied for each message.
class Hmac {
 public:
  explicit Hmac(const std::string& key) {
    std::array<uint8_t, SHA256_CBLOCK> block{};
    if (key.size() > block.size()) {
      SHA256(reinterpret_cast<const uint8_t*>(key.data()), key.size(), block.data());
    } else {
      std::copy(key.begin(), key.end(), block.begin());
    }
    std::array<uint8_t, SHA256_CBLOCK> pad{};
    for (size_t i = 0; i < pad.size(); ++i) pad[i] = block[i] ^ 0x36;
    SHA256_Init(&inner_);
    SHA256_Update(&inner_, pad.data(), pad.size());
    for (size_t i = 0; i < pad.size(); ++i) pad[i] = block[i] ^ 0x5C;
    SHA256_Init(&outer_);
    SHA256_Update(&outer_, pad.data(), pad.size());
  }
  Digest operator()(const uint8_t* message, size_t size) const {
    Digest innerSum{};
    SHA256_CTX ctx = inner_;
    SHA256_Update(&ctx, message, size);
    SHA256_Final(innerSum.data(), &ctx);
    Digest out{};
    ctx = outer_;
    SHA256_Update(&ctx, innerSum.data(), innerSum.size());
    SHA256_Final(out.data(), &ctx);
    return out;
  }

 private:
  SHA256_CTX inner_{};
  SHA256_CTX outer_{};
};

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
  derivationsDone.fetch_add(1, std::memory_order_relaxed);
  roundsDone.fetch_add(kRounds, std::memory_order_relaxed);
  return keys;
}

Rar5Keys DeriveRar5Keys(const std::string& password, const std::array<uint8_t, 16>& salt, int kdfCount) {
  // One PBKDF2-HMAC-SHA256 chain (one 32-byte block): the key is its value
  // after 2^kdfCount rounds, the hash key 16 rounds and the password check
  // 32 rounds further on the same chain.
  kdfCount = std::clamp(kdfCount, 0, kRar5MaxKdfCount);
  const uint64_t iterations = uint64_t{1} << kdfCount;
  const uint64_t last = iterations + 32;
  const Hmac hmac(password);
  std::array<uint8_t, 20> first{};
  std::copy(salt.begin(), salt.end(), first.begin());
  first[19] = 1;  // block number 1, big-endian
  Digest u = hmac(first.data(), first.size());
  Digest sum = u;
  Rar5Keys keys;
  for (uint64_t round = 1;; ++round) {
    if (round == iterations) keys.key = sum;
    if (round == iterations + 16) keys.hashKey = sum;
    if (round == last) break;
    u = hmac(u.data(), u.size());
    for (size_t i = 0; i < sum.size(); ++i) sum[i] ^= u[i];
  }
  for (size_t i = 0; i < sum.size(); ++i) keys.passwordCheck[i % 8] ^= sum[i];
  derivationsDone.fetch_add(1, std::memory_order_relaxed);
  roundsDone.fetch_add(last, std::memory_order_relaxed);
  return keys;
}

RarKdfWork RarKdfWorkDone() {
  return {derivationsDone.load(std::memory_order_relaxed), roundsDone.load(std::memory_order_relaxed)};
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
  // In place and in slices: the data of a large entry is never held twice,
  // and no slice exceeds what the cipher's int sizes hold. Without padding
  // the cipher keeps nothing back between slices.
  constexpr size_t kSlice = size_t{1} << 20;
  for (size_t done = 0; done < size;) {
    const size_t n = std::min(kSlice, size - done);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), data + done, &written, data + done, static_cast<int>(n)) != 1 ||
        static_cast<size_t>(written) != n)
      return false;
    done += n;
  }
  int last = 0;
  uint8_t tail[16];
  return EVP_CipherFinal_ex(ctx.get(), tail, &last) == 1 && last == 0;
}

}  // namespace tarnex
