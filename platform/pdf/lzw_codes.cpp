#include "platform/pdf/lzw_codes.h"

namespace pdf::detail {

namespace {

constexpr unsigned kClear = 256;
constexpr unsigned kEnd = 257;
constexpr unsigned kFirstEntry = 258;
constexpr unsigned kTableSize = 4096;

}  // namespace

std::size_t LzwCodes::Read(unsigned char const* data, std::size_t len) {
  for (std::size_t i = 0; i < len; ++i) {
    if (ended_) return i;
    bits_ = (bits_ << 8) | data[i];
    held_ += 8;
    if (held_ < width_) continue;
    held_ -= width_;
    Take((bits_ >> held_) & ((1u << width_) - 1));
    bits_ &= (1u << held_) - 1;
  }
  return len;
}

void LzwCodes::Take(unsigned code) {
  if (code == kClear) {
    entries_ = 0;
    width_ = 9;
    cleared_ = true;
    return;
  }
  if (code == kEnd) {
    ended_ = true;
    return;
  }
  // Each code after the first adds an entry; the width follows the table.
  if (!cleared_ && kFirstEntry + entries_ < kTableSize) {
    const unsigned added = kFirstEntry + entries_++;
    const unsigned at = added + early_;
    if (at == 511 || at == 1023 || at == 2047) ++width_;
  }
  cleared_ = false;
}

}  // namespace pdf::detail
