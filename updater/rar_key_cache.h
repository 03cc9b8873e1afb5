#pragma once
// The keys one reading of an archive asks for, RAR 4 and RAR 5 alike: no
// more than kRarMaxKeyDerivations salts, and none at all once barred.

#include <functional>
#include <map>
#include <utility>

#include "updater/rar_keys.h"

namespace tarnex {

template <typename Salt, typename Keys>
class RarKeyCache {
 public:
  explicit RarKeyCache(std::function<Keys(const Salt&)> derive) : derive_(std::move(derive)) {}

  // The keys of `salt`; null when barred, or when the archive asks for more
  // derivations than the bound.
  const Keys* Get(const Salt& salt) {
    if (barred_) return nullptr;
    if (const auto found = keys_.find(salt); found != keys_.end()) return &found->second;
    if (keys_.size() >= kRarMaxKeyDerivations) return nullptr;
    return &keys_.emplace(salt, derive_(salt)).first->second;
  }
  // No key is derived from now on: the archive's verdict needs none.
  void Bar() { barred_ = true; }
  bool Barred() const { return barred_; }

 private:
  std::function<Keys(const Salt&)> derive_;
  std::map<Salt, Keys> keys_;
  bool barred_ = false;
};

}  // namespace tarnex
