// The key derivations against published test vectors of the two formats
// (the example hashes of password-recovery tools, password "hashcat").

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "updater/rar_keys.h"

namespace {

template <size_t N>
std::array<uint8_t, N> Hex(const std::string& hex) {
  std::array<uint8_t, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return out;
}

TEST(RarKeys, Rar4KeyOpensAnEncryptedEndOfArchiveHeader) {
  // Salt and the last encrypted block of an archive with encrypted headers.
  const tarnex::Rar4Keys keys = tarnex::DeriveRar4Keys("hashcat", Hex<8>("45109af8ab5f297a"));
  std::array<uint8_t, 16> block = Hex<16>("adbf6c5385d7a40373e8f77d7b89d317");
  ASSERT_TRUE(tarnex::AesCbc(false, keys.key.data(), keys.key.size(), keys.iv.data(), block.data(), block.size()));
  // The end-of-archive header: checksum 0x3DC4, type 0x7B, flags 0x4000, size 7.
  const std::array<uint8_t, 7> end = {0xC4, 0x3D, 0x7B, 0x00, 0x40, 0x07, 0x00};
  EXPECT_TRUE(std::equal(end.begin(), end.end(), block.begin()));
}

TEST(RarKeys, Rar5PasswordCheckMatchesThePublishedValue) {
  const tarnex::Rar5Keys keys = tarnex::DeriveRar5Keys("hashcat", Hex<16>("74575567518807622265582327032280"), 15);
  EXPECT_EQ(keys.passwordCheck, Hex<8>("9843834ed0f7c754"));
}

// The key, the hash key and the password check are one PBKDF2 chain read
// after 2^n, 2^n + 16 and 2^n + 32 rounds: one pass gives all three, each
// equal to a PBKDF2 of its own length.
TEST(RarKeys, Rar5KeysComeFromOneChainOfPbkdf2) {
  const auto pbkdf2 = [](const std::string& password, const std::array<uint8_t, 16>& salt, int iterations) {
    std::array<uint8_t, 32> out{};
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                      iterations, EVP_sha256(), static_cast<int>(out.size()), out.data());
    return out;
  };
  const struct {
    const char* label;
    std::string password;
    int kdfCount;
  } cases[] = {
      {"one round", "pw", 0},
      {"two rounds", "pw", 1},
      {"sixteen rounds", "Update-Password-2026", 4},
      {"empty password", "", 3},
      // Longer than a SHA-256 block: HMAC keys with its hash.
      {"long password", std::string(70, 'p') + "\xE5\xAF\x86", 2},
  };
  const auto salt = Hex<16>("74575567518807622265582327032280");
  for (const auto& c : cases) {
    const tarnex::RarKdfWork before = tarnex::RarKdfWorkDone();
    const tarnex::Rar5Keys keys = tarnex::DeriveRar5Keys(c.password, salt, c.kdfCount);
    const tarnex::RarKdfWork after = tarnex::RarKdfWorkDone();
    const int iterations = 1 << c.kdfCount;
    EXPECT_EQ(keys.key, pbkdf2(c.password, salt, iterations)) << c.label;
    EXPECT_EQ(keys.hashKey, pbkdf2(c.password, salt, iterations + 16)) << c.label;
    const auto check = pbkdf2(c.password, salt, iterations + 32);
    std::array<uint8_t, 8> folded{};
    for (size_t i = 0; i < check.size(); ++i) folded[i % 8] ^= check[i];
    EXPECT_EQ(keys.passwordCheck, folded) << c.label;
    // One chain: 2^n + 32 rounds, not three chains of 3 * 2^n + 48.
    EXPECT_EQ(after.derivations - before.derivations, 1u) << c.label;
    EXPECT_EQ(after.rounds - before.rounds, static_cast<uint64_t>(iterations) + 32) << c.label;
  }
}

TEST(RarKeys, AesRefusesPartialBlocks) {
  std::array<uint8_t, 32> key{};
  std::array<uint8_t, 16> iv{};
  std::array<uint8_t, 17> data{};
  EXPECT_FALSE(tarnex::AesCbc(false, key.data(), key.size(), iv.data(), data.data(), data.size()));
  EXPECT_FALSE(tarnex::AesCbc(false, key.data(), 24, iv.data(), data.data(), 16));
}

}  // namespace

#include <openssl/evp.h>

#include "updater/rar4_sha1.h"

namespace {

TEST(Rar4Sha1, GivesTheStandardDigestAndChangesOnlyBlocksTakenWhole) {
  for (size_t size : {0u, 3u, 55u, 56u, 64u, 65u, 127u, 128u, 200u, 1000u}) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
    const std::vector<uint8_t> original = data;
    uint8_t expected[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(original.data(), original.size(), expected, &length, EVP_sha1(), nullptr);

    tarnex::Rar4Sha1 sha;
    sha.Update(data.data(), data.size());
    const auto digest = sha.Digest();
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), expected)) << size;
    // The first block goes through the hash's own buffer, later whole
    // blocks are hashed in place and overwritten, a tail stays as it was.
    const size_t whole = size >= 64 ? (size / 64 - 1) * 64 : 0;
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + std::min<size_t>(size, 64), original.begin())) << size;
    if (size < 64) continue;
    if (whole > 0) {
      EXPECT_NE(std::vector<uint8_t>(data.begin() + 64, data.begin() + 64 + whole),
                std::vector<uint8_t>(original.begin() + 64, original.begin() + 64 + whole))
          << size;
    }
    EXPECT_TRUE(std::equal(data.begin() + 64 + whole, data.end(), original.begin() + 64 + whole)) << size;
  }
}

}  // namespace
