// Pictures with transparency: decoding with alpha, drawing over a
// background, and the list of equal-sized images.

#include <gtest/gtest.h>

#include <array>

#include "platform/image/image_error.h"
#include "platform/image/image_list.h"
#include "platform/image/jpeg_encode.h"
#include "platform/image/rgba.h"
#include "tests/media/media_fixtures.h"
#include "tests/support/com_error.h"
#include "tests/support/temp_dir.h"

namespace {

using Pixel = std::array<int, 4>;

Pixel At(const img::Bitmap& b, int x, int y) {
  const uint8_t* p = b.Row(y) + x * b.channels;
  if (b.channels == 1) return {p[0], p[0], p[0], 255};
  return {p[0], p[1], p[2], b.channels == 4 ? p[3] : 255};
}

img::Bitmap Filled(int w, int h, int channels, Pixel px) {
  return mediatest::MakeBitmap(w, h, channels, [&](int, int, int c) { return static_cast<uint8_t>(px[c]); });
}

TEST(ImageRgba, DecodeKeepsPngAlphaOnly) {
  testsupport::TempDir dir;
  const img::Bitmap red = Filled(4, 2, 3, {255, 0, 0, 0});
  const img::Bitmap grey = Filled(4, 2, 1, {90, 0, 0, 0});
  const auto halfRight = [](int x, int) -> uint8_t { return x < 2 ? 255 : 0; };
  mediatest::WritePng(dir / "rgba.png", red, halfRight);
  mediatest::WritePng(dir / "grey_alpha.png", grey, halfRight);
  mediatest::WritePng(dir / "opaque.png", red);
  mediatest::WriteBytes(dir / "photo.jpg", img::EncodeJpeg(red, 95));
  struct Case {
    const char* file;
    Pixel left, right;
  } cases[] = {
      {"rgba.png", {255, 0, 0, 255}, {255, 0, 0, 0}},
      {"grey_alpha.png", {90, 90, 90, 255}, {90, 90, 90, 0}},
      {"opaque.png", {255, 0, 0, 255}, {255, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const img::Bitmap b = img::LoadImageFileRgba(dir / c.file);
    ASSERT_EQ(b.channels, 4);
    EXPECT_EQ(At(b, 0, 1), c.left);
    EXPECT_EQ(At(b, 3, 1), c.right);
  }
  const img::Bitmap jpeg = img::LoadImageFileRgba(dir / "photo.jpg");
  EXPECT_EQ(jpeg.channels, 4);
  EXPECT_EQ(At(jpeg, 1, 1)[3], 255);
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { img::LoadImageFileRgba(dir.Write("x.png", "not a picture")); }),
            img::kErrImageFormat);
}

TEST(ImageRgba, DrawOverBlendsAndClips) {
  const img::Bitmap image = mediatest::MakeBitmap(2, 1, 4, [](int x, int, int c) -> uint8_t {
    if (c == 3) return x == 0 ? 255 : 51;  // opaque, then a fifth
    return c == 2 ? 255 : 0;                // blue
  });
  struct Case {
    const char* name;
    int channels;
    Pixel background;
    Pixel opaque, faint;
  } cases[] = {
      {"rgb target", 3, {0, 250, 0, 255}, {0, 0, 255, 255}, {0, 200, 51, 255}},
      {"opaque rgba target", 4, {0, 250, 0, 255}, {0, 0, 255, 255}, {0, 200, 51, 255}},
      {"transparent rgba target", 4, {0, 250, 0, 0}, {0, 0, 255, 255}, {0, 0, 255, 51}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    img::Bitmap target = Filled(3, 2, c.channels, c.background);
    img::DrawOver(target, image, 1, 1);
    EXPECT_EQ(At(target, 1, 1), c.opaque);
    EXPECT_EQ(At(target, 2, 1), c.faint);
    EXPECT_EQ(At(target, 0, 0), c.background);
    img::DrawOver(target, image, -1, 0);  // only its faint pixel lies inside
    img::DrawOver(target, image, 5, 5);    // nothing lies inside
    EXPECT_EQ(At(target, 0, 0), c.faint);
  }
}

TEST(ImageRgba, ImageListCellsAndPositions) {
  img::ImageList list(8, 8);
  EXPECT_EQ(list.Add(Filled(8, 8, 3, {255, 0, 0, 0})), 0);
  EXPECT_EQ(list.Add(Filled(16, 4, 1, {40, 0, 0, 0})), 1);  // scaled to the cell
  EXPECT_EQ(list.Add(img::Bitmap()), -1);
  EXPECT_EQ(list.Image(1).width, 8);
  EXPECT_EQ(list.Image(1).height, 8);
  EXPECT_EQ(At(list.Image(1), 7, 7), (Pixel{40, 40, 40, 255}));
  EXPECT_TRUE(list.Copy(0, 1, true));
  EXPECT_EQ(At(list.Image(1), 0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_FALSE(list.Copy(0, 2, false));
  EXPECT_FALSE(list.Remove(2));
  EXPECT_TRUE(list.Remove(0));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { list.Image(1); }), com::kErrSubscriptOutOfRange);
  EXPECT_EQ(testsupport::ErrorNumberOf([] { img::ImageList(0, 8); }), com::kErrInvalidArgument);
}

}  // namespace
