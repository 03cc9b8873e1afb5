// The key derivations against published test vectors of the two formats
// (the example hashes of password-recovery tools, password "hashcat").

#include <gtest/gtest.h>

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

TEST(RarKeys, AesRefusesPartialBlocks) {
  std::array<uint8_t, 32> key{};
  std::array<uint8_t, 16> iv{};
  std::array<uint8_t, 17> data{};
  EXPECT_FALSE(tarnex::AesCbc(false, key.data(), key.size(), iv.data(), data.data(), data.size()));
  EXPECT_FALSE(tarnex::AesCbc(false, key.data(), 24, iv.data(), data.data(), 16));
}

}  // namespace
