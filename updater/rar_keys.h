#pragma once
// The key derivations and ciphers of RAR archives: RAR 4 (iterated SHA-1 of
// the UTF-16 password and salt, AES-128-CBC) and RAR 5 (PBKDF2-HMAC-SHA256,
// AES-256-CBC, a password check value and keyed checksums).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnex {

struct Rar4Keys {
  std::array<uint8_t, 16> key{};
  std::array<uint8_t, 16> iv{};
};
Rar4Keys DeriveRar4Keys(const std::string& password, const std::array<uint8_t, 8>& salt);

// The highest iteration exponent a RAR 5 archive may ask for.
inline constexpr int kRar5MaxKdfCount = 24;

// The most key derivations, each for its own salt (and RAR 5 round count),
// one archive may ask for, RAR 4 and RAR 5 alike. Archivers derive once or
// twice per archive; each derivation costs tens of milliseconds (RAR 4) to
// seconds (RAR 5 at 2^24 rounds), so an archive asking for more is refused
// before its entries can keep the updater busy for minutes.
inline constexpr size_t kRarMaxKeyDerivations = 4;

struct Rar5Keys {
  std::array<uint8_t, 32> key{};
  std::array<uint8_t, 32> hashKey{};
  std::array<uint8_t, 8> passwordCheck{};
};
// kdfCount is clamped to 0 ... kRar5MaxKdfCount.
Rar5Keys DeriveRar5Keys(const std::string& password, const std::array<uint8_t, 16>& salt, int kdfCount);

// The key derivations (RAR 4 and RAR 5) this process has run, and their
// hash rounds in all (RAR 4's SHA-1 rounds, RAR 5's PBKDF2 rounds).
struct RarKdfWork {
  uint64_t derivations = 0;
  uint64_t rounds = 0;
};
RarKdfWork RarKdfWorkDone();

// The 12-byte check value of an archive: the password check and the first
// four bytes of its SHA-256.
std::array<uint8_t, 12> Rar5CheckValue(const std::array<uint8_t, 8>& passwordCheck);
// A CRC-32 as a RAR 5 archive with keyed checksums stores it.
uint32_t Rar5KeyedCrc(uint32_t crc, const std::array<uint8_t, 32>& hashKey);
// A BLAKE2sp digest as such an archive stores it: its HMAC under the key.
std::array<uint8_t, 32> Rar5KeyedBlake2(const std::array<uint8_t, 32>& digest, const std::array<uint8_t, 32>& hashKey);

// AES in CBC mode without padding, in place; the size must be a multiple of
// 16 and the key 16 or 32 bytes. False when the cipher failed.
bool AesCbc(bool encrypt, const uint8_t* key, size_t keySize, const uint8_t* iv, uint8_t* data, size_t size);

}  // namespace tarnex
