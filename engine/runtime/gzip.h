#pragma once
// modGZip: gzip decoding of response bodies.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brivo::modGZip {

// Decoding stops at this many bytes, so a small hostile body cannot fill
// the memory; what was decoded up to there is kept.
inline constexpr std::size_t kMaxDecodedBytes = std::size_t{256} * 1024 * 1024;

// lngMode 1 returns the decoded bytes as they are; any other mode reads them
// as UTF-8 text. The bytes decoded before a damaged part are kept.
std::string DecompressGZip(std::span<const uint8_t> bytes, int32_t lngMode);

}  // namespace brivo::modGZip
