#pragma once
// The keys derived for one run, RAR 4 and RAR 5 alike: the proof and the
// extraction of one archive read the same salts, and a derivation costs up
// to seconds, so each password, salt and round count is derived once.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "updater/rar_keys.h"

namespace tarnex {

class RarDerivedKeys {
 public:
  const Rar4Keys& Rar4(const std::string& password, const std::array<uint8_t, 8>& salt) {
    const auto key = std::make_tuple(password, salt);
    if (const auto found = rar4_.find(key); found != rar4_.end()) return found->second;
    return rar4_.emplace(key, DeriveRar4Keys(password, salt)).first->second;
  }
  const Rar5Keys& Rar5(const std::string& password, const std::array<uint8_t, 16>& salt, int kdfCount) {
    const auto key = std::make_tuple(password, salt, kdfCount);
    if (const auto found = rar5_.find(key); found != rar5_.end()) return found->second;
    return rar5_.emplace(key, DeriveRar5Keys(password, salt, kdfCount)).first->second;
  }

 private:
  std::map<std::tuple<std::string, std::array<uint8_t, 8>>, Rar4Keys> rar4_;
  std::map<std::tuple<std::string, std::array<uint8_t, 16>, int>, Rar5Keys> rar5_;
};

}  // namespace tarnex
