#include "common/desktop/image_list.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "common/desktop/ole_colour.h"
#include "tests/support/com_error.h"
#include "tests/support/temp_dir.h"

namespace {

using com::Variant;
using korm::cImageList;
using korm::Rgb;

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 200, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

img::Bitmap Solid(Rgb c, int w = 16, int h = 16, int channels = 3) {
  img::Bitmap b = img::Bitmap::Create(w, h, channels, 255);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) std::memcpy(b.Row(y) + x * channels, &c, 3);
  }
  return b;
}

// Images are told apart by colour: the colour of pixel (0, 0) of position i.
Rgb ColourAt(const cImageList& list, int i) {
  const uint8_t* p = list.hIml()->Image(i).Row(0);
  return Rgb{p[0], p[1], p[2]};
}

Rgb PixelOf(const img::Bitmap& b, int x, int y) {
  const uint8_t* p = b.Row(y) + x * b.channels;
  return Rgb{p[0], p[1], p[2]};
}

// A list with images keyed a, b, c, d in red, green, blue, white.
cImageList Listed() {
  cImageList list;
  EXPECT_TRUE(list.Create());
  const std::pair<const char*, Rgb> images[] = {{"a", kRed}, {"b", kGreen}, {"c", kBlue}, {"d", kWhite}};
  for (const auto& [key, colour] : images) EXPECT_TRUE(list.AddFromHandle(Solid(colour), korm::IMAGE_ICON, key));
  return list;
}

std::vector<std::string> Keys(const cImageList& list) {
  std::vector<std::string> keys;
  for (int i = 1; i <= list.ImageCount(); ++i) keys.push_back(list.ItemKey(i).ToString());
  return keys;
}

// Writes a 16 x 16 RGBA PNG: left half opaque red, right half transparent,
// column 8 blue at half alpha.
std::string WriteTransparentPng(const testsupport::TempDir& dir) {
  std::vector<uint8_t> rgba(16 * 16 * 4, 0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      uint8_t* p = &rgba[(y * 16 + x) * 4];
      if (x < 8) {
        p[0] = 255, p[3] = 255;
      } else if (x == 8) {
        p[2] = 255, p[3] = 128;
      }
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = 16;
  image.height = 16;
  image.format = PNG_FORMAT_RGBA;
  const std::string path = dir / "icon.png";
  EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr));
  return path;
}

TEST(ImageList, KeyResolution) {
  cImageList list = Listed();
  struct Case {
    const char* name;
    Variant key;
    int32_t index;  // -1: error 9
  } cases[] = {
      {"text 3", Variant("3"), 2},      {"number 3", Variant(int32_t{3}), 2}, {"key of first", Variant("a"), 0},
      {"number 0", Variant(int32_t{0}), -1}, {"past the end", Variant(int32_t{5}), -1},
      {"unknown key", Variant("zz"), -1}, {"case differs", Variant("A"), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.index >= 0) {
      EXPECT_EQ(list.ItemIndex(c.key), c.index);
    } else {
      const com::ComError e = testsupport::ErrorOf([&] { list.ItemIndex(c.key); });
      EXPECT_EQ(e.Number(), com::kErrSubscriptOutOfRange);
      EXPECT_EQ(e.Source(), "KormCommon.ImageList");
    }
  }
  // A key that reads as a number is stored but found only as a position.
  list.ItemKey(4, Variant("1"));
  EXPECT_EQ(list.ItemIndex(Variant("1")), 0);
  EXPECT_TRUE(list.KeyExists("1"));
}

TEST(ImageList, AddPlacesImageAndKey) {
  struct Case {
    const char* name;
    Variant after;
    std::vector<std::string> keys;
    int position;
  } cases[] = {
      {"missing: appended", Variant(), {"a", "b", "c", "d", "new"}, 4},
      {"number 0: appended", Variant(int32_t{0}), {"a", "b", "c", "d", "new"}, 4},
      {"in front of c", Variant("c"), {"a", "b", "new", "c", "d"}, 2},
      {"in front of the first", Variant(int32_t{1}), {"new", "a", "b", "c", "d"}, 0},
      {"in front of the last is before it", Variant("d"), {"a", "b", "c", "new", "d"}, 3},
  };
  const Rgb kGrey{90, 90, 90};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cImageList list = Listed();
    ASSERT_TRUE(list.AddFromHandle(Solid(kGrey), korm::IMAGE_ICON, "new", -1, c.after));
    EXPECT_EQ(Keys(list), c.keys);
    EXPECT_EQ(ColourAt(list, c.position), kGrey);
    EXPECT_EQ(ColourAt(list, list.ItemIndex("c")), kBlue);  // keys still name their images
  }
  cImageList list = Listed();
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { list.AddFromHandle(Solid(kGrey), korm::IMAGE_ICON, "x", -1, "zz"); }),
            com::kErrSubscriptOutOfRange);
  EXPECT_EQ(list.ImageCount(), 4);
}

TEST(ImageList, KeysUniqueExceptBlank) {
  cImageList list = Listed();
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { list.AddFromHandle(Solid(kRed), korm::IMAGE_ICON, "b"); }), com::kErrKeyExists);
  EXPECT_EQ(list.ImageCount(), 5);
  EXPECT_EQ(list.ItemKey(5), Variant(""));
  for (const char* blank : {"", "  ", "  "}) EXPECT_TRUE(list.AddFromHandle(Solid(kRed), korm::IMAGE_ICON, blank));
  EXPECT_EQ(list.ImageCount(), 8);

  list.ItemKey(1, Variant("first"));
  EXPECT_EQ(list.ItemKey(1), Variant("first"));
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { list.ItemKey(1, Variant("b")); }), com::kErrKeyExists);
  EXPECT_EQ(list.ItemKey(1), Variant("first"));
  list.ItemKey(1, Variant("first"));  // its own key again
  for (int32_t bad : {0, 9}) {
    EXPECT_EQ(testsupport::ErrorNumberOf([&] { list.ItemKey(bad); }), com::kErrSubscriptOutOfRange);
    EXPECT_EQ(testsupport::ErrorNumberOf([&] { list.ItemKey(bad, Variant("z")); }), com::kErrSubscriptOutOfRange);
  }
}

TEST(ImageList, RemoveSwapAndCopy) {
  struct Case {
    const char* name;
    std::function<void(cImageList&)> act;
    std::vector<std::string> keys;
    std::vector<Rgb> colours;
  } cases[] = {
      {"remove b", [](cImageList& l) { l.RemoveImage("b"); }, {"a", "c", "d"}, {kRed, kBlue, kWhite}},
      {"remove position 4", [](cImageList& l) { l.RemoveImage(Variant(int32_t{4})); }, {"a", "b", "c"}, {kRed, kGreen, kBlue}},
      {"swap", [](cImageList& l) { l.SwapOrCopyImage("a", "c"); }, {"c", "b", "a", "d"}, {kBlue, kGreen, kRed, kWhite}},
      {"copy", [](cImageList& l) { l.SwapOrCopyImage("a", "c", korm::eilCopy); }, {"a", "b", "c", "d"},
       {kRed, kGreen, kRed, kWhite}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cImageList list = Listed();
    c.act(list);
    EXPECT_EQ(Keys(list), c.keys);
    std::vector<Rgb> colours;
    for (int i = 0; i < list.ImageCount(); ++i) colours.push_back(ColourAt(list, i));
    EXPECT_EQ(colours, c.colours);
  }
}

TEST(ImageList, WithoutListNothingHappens) {
  cImageList list;
  EXPECT_FALSE(list.AddFromHandle(Solid(kRed), korm::IMAGE_ICON, "a"));
  EXPECT_EQ(list.AddFromFile("/nonexistent.png", korm::IMAGE_ICON, "a"), 0);
  EXPECT_EQ(list.AddFromPictureBox(Solid(kRed)), 0);
  EXPECT_EQ(list.ImageCount(), 0);
  EXPECT_FALSE(list.KeyExists(""));
  EXPECT_FALSE(list.ImagePictureStrip());
  EXPECT_FALSE(list.hIml());
  EXPECT_NO_THROW(list.RemoveImage("a"));
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { list.ItemIndex(Variant(int32_t{1})); }), com::kErrSubscriptOutOfRange);
  list.IconSizeX(0);
  EXPECT_FALSE(list.Create());
  EXPECT_FALSE(list.hIml());
  cImageList listed = Listed();
  EXPECT_TRUE(listed.Create());  // starts over
  EXPECT_EQ(listed.ImageCount(), 0);
  EXPECT_FALSE(listed.KeyExists("a"));
}

TEST(ImageList, TransparentPngDrawnOverBackground) {
  testsupport::TempDir dir;
  cImageList list;
  ASSERT_TRUE(list.Create());
  ASSERT_EQ(list.AddFromFile(WriteTransparentPng(dir), korm::IMAGE_ICON, "png"), -1);
  EXPECT_EQ(list.AddFromFile(dir.Write("broken.png", "\x89PNG\r\n\x1a\nbroken"), korm::IMAGE_ICON, "x"), 0);
  EXPECT_EQ(list.ImageCount(), 1);

  img::Bitmap canvas = Solid(kGreen, 40, 30);
  list.DrawImage("png", canvas, 2, 3);
  EXPECT_EQ(PixelOf(canvas, 2, 3), kRed);
  EXPECT_EQ(PixelOf(canvas, 9, 18), kRed);
  EXPECT_EQ(PixelOf(canvas, 10, 10), (Rgb{0, 100, 128}));  // half blue over green
  EXPECT_EQ(PixelOf(canvas, 11, 10), kGreen);
  EXPECT_EQ(PixelOf(canvas, 1, 3), kGreen);   // left of the image
  EXPECT_EQ(PixelOf(canvas, 2, 19), kGreen);  // below it

  // Drawn partly outside the surface: cut off, no fault.
  img::Bitmap small = Solid(kGreen, 8, 8);
  list.DrawImage(Variant(int32_t{1}), small, -4, 5);
  EXPECT_EQ(PixelOf(small, 0, 5), kRed);
  EXPECT_EQ(PixelOf(small, 5, 7), kGreen);
}

TEST(ImageList, BitmapMaskColour) {
  img::Bitmap bitmap = Solid(kWhite);
  for (int x = 4; x < 12; ++x) std::memcpy(bitmap.Row(8) + x * 3, &kBlue, 3);
  struct Case {
    const char* name;
    int32_t backColour;
    Rgb atEdge;
  } cases[] = {
      {"top-left pixel", -1, kGreen},
      {"given colour", korm::ColourOf(kWhite), kGreen},
      {"another colour: opaque", korm::ColourOf(kRed), kWhite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cImageList list;
    ASSERT_TRUE(list.Create());
    ASSERT_TRUE(list.AddFromHandle(bitmap, korm::IMAGE_BITMAP, "bmp", c.backColour));
    img::Bitmap canvas = Solid(kGreen);
    list.DrawImage("bmp", canvas, 0, 0);
    EXPECT_EQ(PixelOf(canvas, 0, 0), c.atEdge);
    EXPECT_EQ(PixelOf(canvas, 5, 8), kBlue);
  }
}

TEST(ImageList, DrawStyles) {
  cImageList list;
  ASSERT_TRUE(list.Create());
  ASSERT_TRUE(list.AddFromHandle(Solid(kRed, 32, 32), korm::IMAGE_ICON, "r"));  // scaled to the cell
  EXPECT_EQ(list.hIml()->Image(0).width, 16);
  const Rgb highlight = korm::RgbOf(korm::GetSysColor(korm::kColorHighlight));
  struct Case {
    const char* name;
    bool selected, cut, disabled;
    Rgb at;
  } cases[] = {
      {"plain", false, false, false, kRed},
      {"selected", true, false, false, Rgb{static_cast<uint8_t>((255 + highlight.r + 1) / 2),
                                           static_cast<uint8_t>((highlight.g + 1) / 2), static_cast<uint8_t>((highlight.b + 1) / 2)}},
      {"cut", false, true, false, Rgb{128, 0, 128}},
      {"disabled", false, false, true, korm::RgbOf(korm::GetSysColor(korm::kColorBtnShadow))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    img::Bitmap canvas = Solid(kGreen, 20, 20);
    list.DrawImage("r", canvas, 0, 0, c.selected, c.cut, c.disabled, korm::ColourOf(kBlue));
    EXPECT_EQ(PixelOf(canvas, 5, 5), c.at);
    EXPECT_EQ(PixelOf(canvas, 16, 16), c.disabled ? korm::RgbOf(korm::GetSysColor(korm::kColorBtnHighlight)) : kGreen);
  }
  // Another list drawn from at this list's position.
  cImageList other = Listed();
  img::Bitmap canvas = Solid(kGreen);
  list.DrawImage("r", canvas, 0, 0, false, false, false, 0x80000005, other.hIml().get());
  EXPECT_EQ(PixelOf(canvas, 0, 0), kRed);
}

TEST(ImageList, PictureBoxRegion) {
  img::Bitmap box = Solid(kWhite, 20, 20);
  for (int y = 12; y < 20; ++y) std::memcpy(box.Row(y) + 12 * 3, &kBlue, 3);  // a blue column x = 12
  struct Case {
    const char* name;
    int32_t left, top;
    int32_t result;
    Rgb atOrigin;
  } cases[] = {
      {"inside", 12, 12, 2, kBlue},
      {"cut at the edges", 12, 0, 2, kGreen},  // white pixels are the background colour
      {"outside", 20, 0, 0, kGreen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cImageList list;
    ASSERT_TRUE(list.Create());
    EXPECT_EQ(list.AddFromPictureBox(box, "pb", c.left, c.top), c.result);
    ASSERT_EQ(list.ImageCount(), 1);
    img::Bitmap canvas = Solid(kGreen);
    list.DrawImage("pb", canvas, 0, 0);
    EXPECT_EQ(PixelOf(canvas, 0, 0), c.atOrigin);
    EXPECT_EQ(PixelOf(canvas, 10, 10), kGreen);  // beyond the 8 x 8 region that lay inside
  }
}

TEST(ImageList, PictureStrip) {
  cImageList list = Listed();
  EXPECT_FALSE(list.ImagePictureStrip("b", "b"));
  EXPECT_FALSE(list.ImagePictureStrip("c", "b"));
  auto strip = list.ImagePictureStrip("b", "c", korm::ColourOf(kRed));
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->Type(), korm::StdPicture::kBitmap);
  EXPECT_EQ(strip->Image().width, 64);
  EXPECT_EQ(strip->Image().height, 16);
  const Rgb expected[] = {kRed, kGreen, kBlue, kRed};  // a and d left as background
  for (int i = 0; i < 4; ++i) EXPECT_EQ(PixelOf(strip->Image(), i * 16 + 3, 3), expected[i]);
  EXPECT_TRUE(list.ImagePictureStrip());

  cImageList one;
  ASSERT_TRUE(one.Create());
  one.AddFromHandle(Solid(kRed), korm::IMAGE_ICON, "only");
  EXPECT_FALSE(one.ImagePictureStrip());
  auto icon = one.ItemPicture("only");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->Type(), korm::StdPicture::kIcon);
  EXPECT_EQ(icon->Image().channels, 4);
}

TEST(ImageList, TranslateColor) {
  struct Case {
    uint32_t in;
    int32_t out;
  } cases[] = {{0x00123456, 0x123456}, {0x80000005, 0xFFFFFF}, {0x8000000F, 0xF0F0F0}, {0x80000040, -1}, {0x01000003, -1}};
  for (const auto& c : cases) EXPECT_EQ(cImageList::TranslateColor(c.in), c.out) << std::hex << c.in;
}

}  // namespace
