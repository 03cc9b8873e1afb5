#pragma once
// One deflate stream (RFC 1951) inflated in its wrapper: gzip (RFC 1952),
// zlib (RFC 1950) or none, never past a bound on what comes out. The
// decoded bytes go to a sink piece by piece, so a caller can count them
// without keeping them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace http {

enum class InflateWrapper {
  kGzip,  // RFC 1952, the first member
  kZlib,  // RFC 1950
  kRaw,   // the bare deflate data, as some servers send "deflate"
};

enum class InflateStatus {
  kComplete,   // the stream reached its end with its checksum holding
  kCorrupt,    // not such a stream, or damaged
  kTruncated,  // the input ended before the stream did
  kTooLarge,   // more than the bound would come out; decoding stopped at it
};

// Inflates `in`, handing sink at most maxBytes bytes in all.
InflateStatus InflateStream(std::span<const uint8_t> in, InflateWrapper wrapper, std::size_t maxBytes,
                            const std::function<void(std::span<const uint8_t>)>& sink);

// Whether the first two bytes are a zlib header (deflate, a window zlib
// takes, the check bits holding).
bool LooksLikeZlib(std::span<const uint8_t> in);

}  // namespace http
