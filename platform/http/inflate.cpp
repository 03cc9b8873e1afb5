#include "platform/http/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>

namespace http {

namespace {

int WindowBits(InflateWrapper wrapper) {
  switch (wrapper) {
    case InflateWrapper::kGzip:
      return 16 + MAX_WBITS;
    case InflateWrapper::kZlib:
      return MAX_WBITS;
    case InflateWrapper::kRaw:
      break;
  }
  return -MAX_WBITS;
}

// Frees the inflate state however decoding ends.
class Inflater {
 public:
  explicit Inflater(InflateWrapper wrapper) { ok_ = inflateInit2(&stream_, WindowBits(wrapper)) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool ok() const { return ok_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

}  // namespace

InflateStatus InflateStream(std::span<const uint8_t> in, InflateWrapper wrapper, std::size_t maxBytes,
                            const std::function<void(std::span<const uint8_t>)>& sink) {
  Inflater inflater(wrapper);
  if (!inflater.ok()) return InflateStatus::kCorrupt;
  z_stream& zs = inflater.stream();
  std::array<uint8_t, 16384> chunk{};
  std::size_t fed = 0;
  std::size_t out = 0;
  while (true) {
    // zlib counts in uInt; feed large inputs piece by piece.
    if (zs.avail_in == 0 && fed < in.size()) {
      const std::size_t piece = std::min<std::size_t>(in.size() - fed, std::numeric_limits<uInt>::max());
      zs.next_in = const_cast<Bytef*>(in.data() + fed);
      zs.avail_in = static_cast<uInt>(piece);
      fed += piece;
    }
    zs.next_out = chunk.data();
    zs.avail_out = static_cast<uInt>(chunk.size());
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t produced = chunk.size() - zs.avail_out;
    const std::size_t room = maxBytes - out;
    const std::size_t keep = std::min(produced, room);
    if (keep > 0) sink(std::span<const uint8_t>(chunk.data(), keep));
    out += keep;
    if (produced > room) return InflateStatus::kTooLarge;
    switch (rc) {
      case Z_STREAM_END:
        return InflateStatus::kComplete;
      case Z_OK:
        continue;
      case Z_BUF_ERROR:  // no progress: the input ran out before the stream's end
        return zs.avail_in == 0 && fed == in.size() ? InflateStatus::kTruncated : InflateStatus::kCorrupt;
      default:
        return InflateStatus::kCorrupt;
    }
  }
}

bool LooksLikeZlib(std::span<const uint8_t> in) {
  if (in.size() < 2) return false;
  const unsigned cmf = in[0];
  const unsigned flg = in[1];
  return (cmf & 0x0F) == Z_DEFLATED && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
}

}  // namespace http
