/*
 * Unpacks gzip data under a size cap, giving raw bytes for mode 1 and text decoded from UTF-8
 * otherwise.
 */
#include "engine/runtime/gzip.h"

#include "engine/text/byte_text.h"
#include "platform/http/gunzip.h"

namespace brivo::modGZip {

std::string DecompressGZip(std::span<const uint8_t> bytes, int32_t lngMode) {
  const http::GunzipResult result = http::GunzipCapped(bytes, kMaxDecodedBytes);
  if (lngMode == 1) return std::string(result.bytes.begin(), result.bytes.end());
  return modSearch::DecodeUTF8(result.bytes);
}

}  // namespace brivo::modGZip
