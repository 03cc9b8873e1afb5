#pragma once
// modGZip: gzip decoding of response bodies.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/http/received_body.h"

namespace brivo::modGZip {

// No reply's body, as it comes or decoded, may hold more than this, so a
// small hostile body cannot fill the memory; the request object refuses it.
inline constexpr std::size_t kMaxDecodedBytes = http::kDefaultBodyBound;

// lngMode 1 returns the decoded bytes as they are; any other mode reads them
// as UTF-8 text. Every member of the stream is decoded; the bytes decoded
// before a damaged part are kept.
std::string DecompressGZip(std::span<const uint8_t> bytes, int32_t lngMode);

}  // namespace brivo::modGZip
