#pragma once
// A GIF frame's LZW codes walked as giflib reads them, without making
// pixels. giflib decodes a code past the next free entry of its table (one
// no earlier code made) from whatever the table held, and says nothing;
// the frame is damaged from there on ("broken data stream", as Pillow
// reports it).

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace img::detail {

class GifCodeWalk {
 public:
  // minCodeSize is the frame's LZW minimum code size; pixels its width x
  // height: codes past the last pixel are never decoded, so never judged.
  GifCodeWalk(int minCodeSize, uint64_t pixels);

  // The bytes of the frame's next data sub-block. Empty while the codes
  // are sound, else what is wrong with them.
  std::string Feed(std::span<const uint8_t> block);

 private:
  std::string Code(unsigned code);
  void Clear();

  unsigned minCodeSize_;
  unsigned clear_;
  unsigned end_;
  uint64_t pixelsLeft_;
  bool done_ = false;
  uint32_t bits_ = 0;  // read but not yet taken as a code
  unsigned bitCount_ = 0;
  // As giflib counts: the next free entry is running_ - 2 once a code is read.
  unsigned running_ = 0;
  unsigned width_ = 0;
  unsigned widthLimit_ = 0;
  int last_ = -1;  // the code before, none after a clear
  std::array<uint16_t, 4096> length_{};  // pixels each entry stands for
};

}  // namespace img::detail
