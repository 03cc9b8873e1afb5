#pragma once
// gzip (RFC 1952) decoding of response bodies, with a cap on the decoded size
// so that a small hostile body cannot fill the memory.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace http {

enum class GunzipStatus {
  kComplete,   // every gzip member was decoded to its end
  kCorrupt,    // the stream is not gzip or is damaged
  kTruncated,  // the input ended before the stream did
  kTooLarge,   // the decoded size reached the cap; decoding stopped there
};

struct GunzipResult {
  // The bytes decoded; on failure, those decoded before it (at most the cap).
  std::vector<uint8_t> bytes;
  GunzipStatus status = GunzipStatus::kComplete;

  bool Ok() const { return status == GunzipStatus::kComplete; }
};

// Decodes every member of a gzip stream (RFC 1952 lets one hold several;
// bytes after the last that begin none are damage); never more than
// maxBytes bytes.
GunzipResult GunzipCapped(std::span<const uint8_t> gzip, std::size_t maxBytes);

}  // namespace http
