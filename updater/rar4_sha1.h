#pragma once
// SHA-1 as RAR 4 archives use it to derive their keys: the standard digest,
// except that each 64-byte block taken straight from the caller's buffer
// (every whole block after the first one a call completes) gets the last
// sixteen words of its message schedule written back over it. The buffer is
// the caller's and the change carries into the next round of the derivation,
// which matters for passwords longer than 28 characters.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarnex {

class Rar4Sha1 {
 public:
  // `data` is changed as described above.
  void Update(uint8_t* data, size_t size);
  // The digest of what came so far; the object can go on.
  std::array<uint8_t, 20> Digest() const;

 private:
  // One block into the state; `schedule` receives the schedule's last words.
  void Compress(const uint8_t* block, std::array<uint32_t, 16>& schedule);

  std::array<uint32_t, 5> state_{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  std::array<uint8_t, 64> buffer_{};
  size_t used_ = 0;
  uint64_t total_ = 0;
};

}  // namespace tarnex
