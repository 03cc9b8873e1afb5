#include "platform/http/gunzip.h"

#include "platform/http/inflate.h"

namespace http {

GunzipResult GunzipCapped(std::span<const uint8_t> gzip, std::size_t maxBytes) {
  GunzipResult result;
  const InflateStatus status = InflateStream(gzip, InflateWrapper::kGzip, maxBytes, [&](std::span<const uint8_t> piece) {
    result.bytes.insert(result.bytes.end(), piece.begin(), piece.end());
  });
  switch (status) {
    case InflateStatus::kComplete:
      result.status = GunzipStatus::kComplete;
      break;
    case InflateStatus::kCorrupt:
      result.status = GunzipStatus::kCorrupt;
      break;
    case InflateStatus::kTruncated:
      result.status = GunzipStatus::kTruncated;
      break;
    case InflateStatus::kTooLarge:
      result.status = GunzipStatus::kTooLarge;
      break;
  }
  return result;
}

}  // namespace http
