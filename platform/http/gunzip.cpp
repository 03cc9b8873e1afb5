#include "platform/http/gunzip.h"

#include "platform/http/content_decoder.h"

namespace http {

GunzipResult GunzipCapped(std::span<const uint8_t> gzip, std::size_t maxBytes) {
  GunzipResult result;
  ContentDecoder decoder("gzip", maxBytes);
  const auto keep = [&](std::span<const uint8_t> piece) {
    result.bytes.insert(result.bytes.end(), piece.begin(), piece.end());
  };
  if (decoder.Feed(gzip, keep) && decoder.Finish(keep)) return result;
  switch (decoder.Fault().kind) {
    case BodyFaultKind::kTruncated:
      result.status = GunzipStatus::kTruncated;
      break;
    case BodyFaultKind::kTooLarge:
      result.status = GunzipStatus::kTooLarge;
      break;
    default:
      result.status = GunzipStatus::kCorrupt;
      break;
  }
  return result;
}

}  // namespace http
