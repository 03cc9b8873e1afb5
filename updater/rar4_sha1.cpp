#include "updater/rar4_sha1.h"

#include <algorithm>
#include <cstring>

namespace tarnex {
namespace {

uint32_t Rol(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

}  // namespace

void Rar4Sha1::Compress(const uint8_t* block, std::array<uint32_t, 16>& schedule) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i)
    w[i] = static_cast<uint32_t>(block[4 * i]) << 24 | static_cast<uint32_t>(block[4 * i + 1]) << 16 |
           static_cast<uint32_t>(block[4 * i + 2]) << 8 | block[4 * i + 3];
  for (int i = 16; i < 80; ++i) w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f = 0;
    uint32_t k = 0;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    const uint32_t t = Rol(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = Rol(b, 30);
    b = a;
    a = t;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
  std::copy(w + 64, w + 80, schedule.begin());
}

void Rar4Sha1::Update(uint8_t* data, size_t size) {
  std::array<uint32_t, 16> schedule;
  bool completedOne = false;
  size_t i = 0;
  total_ += size;
  while (i < size) {
    if (used_ == 0 && completedOne && size - i >= buffer_.size()) {
      Compress(data + i, schedule);
      // The words go back in the machine's (little-endian) order.
      for (size_t k = 0; k < schedule.size(); ++k)
        for (int byte = 0; byte < 4; ++byte) data[i + 4 * k + byte] = static_cast<uint8_t>(schedule[k] >> (8 * byte));
      i += buffer_.size();
      continue;
    }
    const size_t take = std::min(buffer_.size() - used_, size - i);
    std::memcpy(buffer_.data() + used_, data + i, take);
    used_ += take;
    i += take;
    if (used_ == buffer_.size()) {
      Compress(buffer_.data(), schedule);
      used_ = 0;
      completedOne = true;
    }
  }
}

std::array<uint8_t, 20> Rar4Sha1::Digest() const {
  Rar4Sha1 copy = *this;
  const uint64_t bits = total_ * 8;
  std::array<uint8_t, 72> tail{};
  tail[0] = 0x80;
  const size_t padding = (copy.used_ < 56 ? 56 : 120) - copy.used_;
  for (int k = 0; k < 8; ++k) tail[padding + k] = static_cast<uint8_t>(bits >> (56 - 8 * k));
  // The padding is the digest's own: nothing of the caller's is changed.
  std::array<uint32_t, 16> schedule;
  for (size_t k = 0; k < padding + 8; ++k) {
    copy.buffer_[copy.used_++] = tail[k];
    if (copy.used_ == copy.buffer_.size()) {
      copy.Compress(copy.buffer_.data(), schedule);
      copy.used_ = 0;
    }
  }
  std::array<uint8_t, 20> out{};
  for (int w = 0; w < 5; ++w)
    for (int byte = 0; byte < 4; ++byte) out[4 * w + byte] = static_cast<uint8_t>(copy.state_[w] >> (24 - 8 * byte));
  return out;
}

}  // namespace tarnex
