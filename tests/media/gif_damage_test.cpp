// A GIF frame's LZW data with a code past the next free entry of the table:
// giflib decodes it from whatever the table holds and says nothing, so
// damaged frames passed ("broken data stream" to Pillow).

#include <gtest/gtest.h>
#include <gif_lib.h>

#include <random>
#include <string>
#include <vector>

#include "platform/image/decode.h"
#include "platform/image/image_error.h"
#include "tests/media/media_fixtures.h"
#include "tests/support/com_error.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ErrorNumberOf;

struct Code {
  unsigned value;
  unsigned width;  // bits
};

// A 6 x 1 GIF of four colours whose one frame holds the codes given,
// packed as GIF packs them (least significant bit first), minimum code
// size 2: clear is 4, end 5, the first free entry 6.
std::vector<uint8_t> SixPixelGif(const std::vector<Code>& codes) {
  std::vector<uint8_t> data;
  uint32_t bits = 0;
  unsigned count = 0;
  for (const Code& c : codes) {
    bits |= c.value << count;
    count += c.width;
    while (count >= 8) {
      data.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  }
  if (count > 0) data.push_back(static_cast<uint8_t>(bits));
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 6, 0, 1, 0, 0x81, 0, 0};
  for (const uint8_t c : {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255}) gif.push_back(c);
  for (const uint8_t c : {0x2C, 0, 0, 0, 0, 6, 0, 1, 0, 0}) gif.push_back(c);
  gif.push_back(2);  // minimum code size
  gif.push_back(static_cast<uint8_t>(data.size()));
  gif.insert(gif.end(), data.begin(), data.end());
  gif.push_back(0);
  gif.push_back(0x3B);
  return gif;
}

int ReadByGiflib(GifFileType* gif, GifByteType* buf, int len) {
  auto* src = static_cast<std::pair<const std::vector<uint8_t>*, std::size_t>*>(gif->UserData);
  const int n = std::min<int>(len, static_cast<int>(src->first->size() - src->second));
  std::copy_n(src->first->data() + src->second, n, buf);
  src->second += static_cast<std::size_t>(n);
  return n;
}

// Whether giflib itself reads the file to its end without an error.
bool GiflibReadsIt(const std::vector<uint8_t>& bytes) {
  std::pair<const std::vector<uint8_t>*, std::size_t> src{&bytes, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&src, ReadByGiflib, &error);
  if (gif == nullptr) return false;
  const bool read = DGifSlurp(gif) == GIF_OK;
  DGifCloseFile(gif, &error);
  return read;
}

// Codes 4 (clear), 1, 2, 1 at three bits make entries 6 and 7; the fifth
// code, at four bits, may be at most 8, the next free one (a string and
// its own first pixel). 12 no code made: giflib decodes it silently.
TEST(GifDamage, ACodePastTheNextFreeEntryRefusesTheFile) {
  const struct {
    const char* name;
    unsigned fifth;
    bool refused;
  } cases[] = {
      {"an entry made before", 6, false},
      {"the next free entry", 8, false},
      {"one past it", 9, true},
      {"far past it", 12, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Five or six pixels so far; a last pixel, then the end.
    const std::vector<uint8_t> gif =
        SixPixelGif({{4, 3}, {1, 3}, {2, 3}, {1, 3}, {c.fifth, 4}, {0, 4}, {5, 4}});
    EXPECT_TRUE(GiflibReadsIt(gif));
    EXPECT_EQ(ErrorNumberOf([&] { img::ReadWholeImage(gif, 5000); }), c.refused ? img::kErrImageData : 0);
    EXPECT_EQ(ErrorNumberOf([&] { img::DecodeImage(gif); }), c.refused ? img::kErrImageData : 0);
  }
}

// Seeded flips in the frames' data of an animated GIF and an interlaced
// one: whatever giflib reads without an error and the walk of its codes
// refuses is refused; the files whole are claimed, and some flips are
// caught only by the walk.
TEST(GifDamage, FlipsGiflibReadsSilentlyAreRefused) {
  testsupport::TempDir dir;
  const img::Bitmap a = mediatest::MakeBitmap(120, 90, 3, [](int x, int y, int c) {
    return static_cast<uint8_t>(((x / 7 + y / 5 + c) % 6) * 40);
  });
  const img::Bitmap b = mediatest::MakeBitmap(120, 90, 3, [](int x, int y, int c) {
    return static_cast<uint8_t>(((x / 3 + y / 11 + c) % 6) * 40);
  });
  mediatest::WriteGif(dir / "animated.gif", std::vector<img::Bitmap>{a, b});
  mediatest::WriteGif(dir / "interlaced.gif", a, true);
  int caughtByTheWalk = 0;
  for (const char* name : {"animated.gif", "interlaced.gif"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> whole = mediatest::ReadBytes(dir / name);
    EXPECT_TRUE(GiflibReadsIt(whole));
    EXPECT_GE(img::ReadWholeImage(whole, 5000), 1);
    std::mt19937 random(97);
    const std::size_t from = whole.size() / 4;  // past the header and its palette
    for (int i = 0; i < 200; ++i) {
      std::vector<uint8_t> bytes = whole;
      bytes[from + random() % (whole.size() - from - 1)] ^= static_cast<uint8_t>(1u << (random() % 8));
      const int verdict = ErrorNumberOf([&] { img::ReadWholeImage(bytes, 5000); });
      if (!GiflibReadsIt(bytes)) continue;
      caughtByTheWalk += verdict == img::kErrImageData;
    }
  }
  EXPECT_GT(caughtByTheWalk, 0);
}

}  // namespace
