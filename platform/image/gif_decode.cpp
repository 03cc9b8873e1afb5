// GIF decoding over giflib: the first frame, laid on a white logical screen.
// Frames are read record by record so that a corrupt header is refused
// before any large allocation; a decode walks the first frame's codes
// (gif_codes.h) and reads no later frame, the check of the whole file
// measures every frame to the trailer, walking its codes, then reads them.

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/codecs.h"
#include "platform/image/gif_codes.h"
#include "platform/image/image_error.h"

namespace img::detail {

namespace {

constexpr char kSource[] = "img.DecodeImage";

struct MemorySource {
  std::span<const uint8_t> bytes;
  std::size_t pos = 0;
};

int ReadFunc(GifFileType* gif, GifByteType* buf, int len) {
  auto* src = static_cast<MemorySource*>(gif->UserData);
  if (len <= 0 || src->pos >= src->bytes.size()) return 0;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), src->bytes.size() - src->pos);
  std::copy_n(src->bytes.data() + src->pos, n, buf);
  src->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int err = 0;
    DGifCloseFile(gif, &err);
  }
};

[[noreturn]] void RaiseGif(int error) {
  const char* text = GifErrorString(error);
  RaiseBadImage(kSource, "GIF", text != nullptr ? text : "unknown error");
}

[[noreturn]] void RaiseGif(const GifFileType* gif) { RaiseGif(gif->Error); }

bool IsGreyMap(const ColorMapObject& map) {
  return std::all_of(map.Colors, map.Colors + map.ColorCount,
                     [](const GifColorType& c) { return c.Red == c.Green && c.Green == c.Blue; });
}

// The rows of an interlaced frame come in four passes.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  static constexpr int kStart[] = {0, 4, 2, 1};
  static constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  }
  return order;
}

// Reads the descriptor of the frame whose record comes next: a frame
// within the pixel bound, with colours.
const GifImageDesc& FrameDesc(GifFileType* gif) {
  if (DGifGetImageDesc(gif) == GIF_ERROR) RaiseGif(gif);
  const GifImageDesc& desc = gif->Image;
  CheckDimensions(kSource, "GIF", desc.Width, desc.Height);
  const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
  if (map == nullptr || map->ColorCount <= 0) RaiseBadImage(kSource, "GIF", "no colour map");
  return desc;
}

// The logical screen the first frame is laid on, grown when the frame
// lies partly outside it; raises for one past the pixel bound.
struct Screen {
  int width;
  int height;
};
Screen ScreenOf(const GifFileType* gif, const GifImageDesc& desc) {
  const int64_t width = std::max<int64_t>(gif->SWidth, int64_t{desc.Left} + desc.Width);
  const int64_t height = std::max<int64_t>(gif->SHeight, int64_t{desc.Top} + desc.Height);
  CheckDimensions(kSource, "GIF", width, height);
  return {static_cast<int>(width), static_cast<int>(height)};
}

Bitmap ReadFrame(GifFileType* gif, int transparentIndex) {
  const GifImageDesc& desc = FrameDesc(gif);
  const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
  const Screen screen = ScreenOf(gif, desc);
  const bool grey = IsGreyMap(*map);
  Bitmap out = Bitmap::Create(screen.width, screen.height, grey ? 1 : 3);
  std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
  for (const int y : RowOrder(desc.Height, desc.Interlace)) {
    if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) RaiseGif(gif);
    uint8_t* row = out.Row(desc.Top + y) + static_cast<std::size_t>(desc.Left) * out.channels;
    for (int x = 0; x < desc.Width; ++x, row += out.channels) {
      const int index = line[static_cast<std::size_t>(x)];
      if (index == transparentIndex || index >= map->ColorCount) continue;  // stays white
      const GifColorType& c = map->Colors[index];
      row[0] = c.Red;
      if (!grey) {
        row[1] = c.Green;
        row[2] = c.Blue;
      }
    }
  }
  return out;
}

// Walks the records up to the trailer, or up to the first frame when
// frame answers false; frame reads the image record it is given.
template <class Frame>
void WalkRecords(GifFileType* gif, Frame&& frame) {
  int transparentIndex = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) RaiseGif(gif);
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (!frame(transparentIndex)) return;
      continue;
    }
    if (type == TERMINATE_RECORD_TYPE) return;
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) RaiseGif(gif);
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
      GraphicsControlBlock gcb{};
      if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) transparentIndex = gcb.TransparentColor;
    }
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) RaiseGif(gif);
    }
  }
}

// Reads the compressed data of the frame whose descriptor was just read,
// block by block, walking its codes (gif_codes.h); raises for a code no
// table entry can be.
void WalkCodes(GifFileType* gif, const GifImageDesc& desc, int frame) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) RaiseGif(gif);
  GifCodeWalk codes(codeSize, static_cast<uint64_t>(desc.Width) * static_cast<uint64_t>(desc.Height));
  while (block != nullptr) {
    // A block is its length, then as many bytes.
    const std::string fault = codes.Feed({block + 1, block[0]});
    if (!fault.empty()) RaiseBadImage(kSource, "GIF", "frame " + std::to_string(frame) + ": " + fault);
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) RaiseGif(gif);
  }
}

using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

GifPtr Open(MemorySource* src) {
  int error = 0;
  GifPtr gif(DGifOpen(src, ReadFunc, &error));
  if (!gif) RaiseGif(error);
  return gif;
}

}  // namespace

Bitmap DecodeGif(std::span<const uint8_t> bytes) {
  {
    // The first frame's codes walked before giflib decodes them.
    MemorySource src{bytes};
    GifPtr gif = Open(&src);
    WalkRecords(gif.get(), [&](int) {
      WalkCodes(gif.get(), FrameDesc(gif.get()), 1);
      return false;
    });
  }
  MemorySource src{bytes};
  GifPtr gif = Open(&src);
  std::optional<Bitmap> first;
  WalkRecords(gif.get(), [&](int transparentIndex) {
    first = ReadFrame(gif.get(), transparentIndex);
    return false;
  });
  if (!first) RaiseBadImage(kSource, "GIF", "the file holds no image");
  return std::move(*first);
}

int CheckGifFrames(std::span<const uint8_t> bytes, int maxFrames) {
  // Every frame measured before any is decoded: a frame's compressed data
  // is walked block by block, never expanded.
  int frames = 0;
  {
    MemorySource src{bytes};
    GifPtr gif = Open(&src);
    uint64_t decoded = 0;
    WalkRecords(gif.get(), [&](int) {
      CheckPageBound("GIF", "frames", ++frames, maxFrames);
      const GifImageDesc& desc = FrameDesc(gif.get());
      // The screen the page decoder would lay the first frame on.
      if (frames == 1) ScreenOf(gif.get(), desc);
      decoded += static_cast<uint64_t>(desc.Width) * static_cast<uint64_t>(desc.Height);
      WalkCodes(gif.get(), desc, frames);
      return true;
    });
    if (frames > 0) CheckAllowance("GIF", "frames", frames, decoded);
  }
  if (frames == 0) RaiseBadImage(kSource, "GIF", "the file holds no image");
  MemorySource src{bytes};
  GifPtr gif = Open(&src);
  std::vector<GifPixelType> line;
  WalkRecords(gif.get(), [&](int) {
    const GifImageDesc& desc = FrameDesc(gif.get());
    line.resize(static_cast<std::size_t>(desc.Width));
    for (int y = 0; y < desc.Height; ++y) {
      if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) RaiseGif(gif.get());
    }
    return true;
  });
  return frames;
}

}  // namespace img::detail
