/*
 * Follows the code widths and table growth of a GIF frame's LZW stream, keeping for each entry
 * only the number of pixels it stands for. Feed cuts the bytes into codes and Code judges them one
 * by one. Bits, table and pixel count carry over between calls, so blocks must come in file order.
 */
#include "platform/image/gif_codes.h"

#include <algorithm>

namespace img::detail {

namespace {

constexpr unsigned kMaxCodeBits = 12;
constexpr unsigned kMaxCode = (1u << kMaxCodeBits) - 1;

}  // namespace

GifCodeWalk::GifCodeWalk(int minCodeSize, uint64_t pixels)
    : minCodeSize_(static_cast<unsigned>(std::clamp(minCodeSize, 0, 11))),
      clear_(1u << minCodeSize_),
      end_(clear_ + 1),
      pixelsLeft_(pixels) {
  Clear();
}

// length_ keeps its old values: codes past the next free entry are refused, and those below it
// have been written again since the clear.
void GifCodeWalk::Clear() {
  running_ = end_ + 1;
  width_ = minCodeSize_ + 1;
  widthLimit_ = 1u << width_;
  last_ = -1;
}

std::string GifCodeWalk::Feed(std::span<const uint8_t> block) {
  for (const uint8_t byte : block) {
    if (done_) return {};
    // At most 11 bits are left from before, so 19 at most are held; a code may span two blocks.
    bits_ |= static_cast<uint32_t>(byte) << bitCount_;
    bitCount_ += 8;
    while (!done_ && bitCount_ >= width_) {
      const unsigned code = bits_ & ((1u << width_) - 1);
      bits_ >>= width_;
      bitCount_ -= width_;
      if (std::string fault = Code(code); !fault.empty()) return fault;
    }
  }
  return {};
}

std::string GifCodeWalk::Code(unsigned code) {
  // giflib widens the codes as it reads them, the table full or not.
  if (running_ < kMaxCode + 2 && ++running_ > widthLimit_ && width_ < kMaxCodeBits) {
    widthLimit_ <<= 1;
    ++width_;
  }
  if (code == clear_) {
    Clear();
    return {};
  }
  if (code == end_) {
    done_ = true;  // giflib itself refuses a frame that ends early
    return {};
  }
  const unsigned nextFree = std::min(running_ - 2, kMaxCode + 1);
  const auto lengthOf = [&](unsigned c) -> uint64_t { return c < clear_ ? 1 : length_[c]; };
  uint64_t pixels = 0;
  if (last_ < 0) {
    if (code > end_) return "LZW code " + std::to_string(code) + " where a pixel's must come";
    pixels = 1;
  } else {
    if (code > nextFree) {
      return "LZW code " + std::to_string(code) + " past the next free code " + std::to_string(nextFree);
    }
    const uint64_t made = lengthOf(static_cast<unsigned>(last_)) + 1;
    // A code equal to nextFree names the entry this very step makes, the previous string and one
    // more pixel: after a code of 3 pixels it stands for 4.
    pixels = code == nextFree ? made : lengthOf(code);
    if (nextFree <= kMaxCode) length_[nextFree] = static_cast<uint16_t>(std::min<uint64_t>(made, kMaxCode + 1));
  }
  last_ = static_cast<int>(code);
  pixelsLeft_ -= std::min(pixels, pixelsLeft_);
  if (pixelsLeft_ == 0) done_ = true;
  return {};
}

}  // namespace img::detail
