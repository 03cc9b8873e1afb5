#pragma once
// Little-endian numbers, RAR 5 variable-length integers and CRC-32 over byte
// buffers, as the RAR headers hold them.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarnex {

using Bytes = std::vector<uint8_t>;

inline uint32_t Crc32(const uint8_t* data, size_t size) {
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

inline uint64_t GetLe(const uint8_t* p, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

inline void PutLe(Bytes& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void SetLe(uint8_t* p, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void PutVint(Bytes& out, uint64_t value) {
  do {
    uint8_t b = value & 0x7F;
    value >>= 7;
    if (value) b |= 0x80;
    out.push_back(b);
  } while (value);
}

// Reads a variable-length integer at `pos` (moved past it); nullopt when it
// runs past `end` or beyond 64 bits.
inline std::optional<uint64_t> GetVint(const uint8_t* data, size_t& pos, size_t end) {
  uint64_t value = 0;
  for (int shift = 0; pos < end && shift < 64; shift += 7) {
    const uint8_t b = data[pos++];
    value |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return value;
  }
  return std::nullopt;
}

}  // namespace tarnex
