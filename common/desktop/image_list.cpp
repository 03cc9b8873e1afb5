#include "common/desktop/image_list.h"

#include <algorithm>
#include <utility>

#include "common/desktop/ole_colour.h"
#include "platform/com/error.h"
#include "platform/image/image_error.h"
#include "platform/image/rgba.h"

namespace korm {

namespace {

Rgb PixelAt(const img::Bitmap& b, int x, int y) {
  const uint8_t* p = b.Row(y) + static_cast<std::size_t>(x) * b.channels;
  return b.channels < 3 ? Rgb{p[0], p[0], p[0]} : Rgb{p[0], p[1], p[2]};
}

void SetPixel(img::Bitmap& b, int x, int y, Rgb c) {
  uint8_t* p = b.Row(y) + static_cast<std::size_t>(x) * b.channels;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

// The bitmap as RGBA, its pixels of the mask colour transparent.
img::Bitmap Masked(const img::Bitmap& bitmap, int32_t maskColour) {
  img::Bitmap rgba = img::ToRgba(bitmap);
  if (maskColour < 0) return rgba;
  const Rgb mask = RgbOf(maskColour);
  for (int y = 0; y < rgba.height; ++y) {
    for (int x = 0; x < rgba.width; ++x) {
      if (PixelAt(rgba, x, y) == mask) rgba.Row(y)[x * 4 + 3] = 0;
    }
  }
  return rgba;
}

// The three greys of a drawn button, in the desktop's 3-D colours.
void MapSysColours(img::Bitmap& b) {
  if (b.channels < 3) b = img::ToRgba(b);
  const std::pair<Rgb, int> map[] = {
      {{128, 128, 128}, kColorBtnShadow}, {{192, 192, 192}, kColorBtnFace}, {{223, 223, 223}, kColor3DLight}};
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      for (const auto& [grey, index] : map) {
        if (PixelAt(b, x, y) == grey) SetPixel(b, x, y, RgbOf(GetSysColor(index)));
      }
    }
  }
}

// Half the image, half the colour; transparency kept.
img::Bitmap Blend50(img::Bitmap rgba, int32_t colour) {
  const Rgb c = RgbOf(colour);
  for (std::size_t i = 0; i + 3 < rgba.pixels.size(); i += 4) {
    rgba.pixels[i] = static_cast<uint8_t>((rgba.pixels[i] + c.r + 1) / 2);
    rgba.pixels[i + 1] = static_cast<uint8_t>((rgba.pixels[i + 1] + c.g + 1) / 2);
    rgba.pixels[i + 2] = static_cast<uint8_t>((rgba.pixels[i + 2] + c.b + 1) / 2);
  }
  return rgba;
}

// The image's shape (its mostly opaque pixels) in one colour.
img::Bitmap Shape(const img::Bitmap& rgba, int32_t colour) {
  img::Bitmap shape = img::Bitmap::Create(rgba.width, rgba.height, 4, 0);
  const Rgb c = RgbOf(colour);
  for (std::size_t i = 0; i + 3 < rgba.pixels.size(); i += 4) {
    if (rgba.pixels[i + 3] < 128) continue;
    shape.pixels[i] = c.r;
    shape.pixels[i + 1] = c.g;
    shape.pixels[i + 2] = c.b;
    shape.pixels[i + 3] = 255;
  }
  return shape;
}

bool IsBlank(const std::string& key) { return key.find_first_not_of(' ') == std::string::npos; }

// Sizes the host may have set since the list was made.
bool CellSizeValid(int32_t width, int32_t height) {
  return width >= 1 && height >= 1 && int64_t{width} * height <= img::kMaxPixels;
}

}  // namespace

bool cImageList::Create() {
  Destroy();
  if (!CellSizeValid(iconSizeX_, iconSizeY_)) return false;
  list_ = std::make_shared<img::ImageList>(iconSizeX_, iconSizeY_);
  return true;
}

void cImageList::Destroy() {
  list_.reset();
  keys_.clear();
}

int16_t cImageList::ImageCount() const { return list_ ? static_cast<int16_t>(std::min(list_->Count(), 32767)) : 0; }

void cImageList::ResizeKeys() { keys_.resize(list_ ? static_cast<std::size_t>(list_->Count()) : 0); }

int32_t cImageList::ItemIndex(const com::Variant& vKey) const {
  const int count = ImageCount();
  if (vKey.IsNumeric()) {
    const double p = vKey.ToDouble();
    if (p >= 1 && p <= count) return static_cast<int32_t>(com::RoundHalfEven(p - 1));
  }
  if (vKey.IsString() || vKey.IsNumeric()) {
    const std::string key = vKey.ToString();
    const std::size_t n = std::min(keys_.size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < n; ++i) {
      if (keys_[i] == key) return static_cast<int32_t>(i);
    }
  }
  com::Raise(com::kErrSubscriptOutOfRange, kErrorSource);
}

void cImageList::SetKey(std::size_t index, const com::Variant& key) {
  const std::string text = key.IsEmpty() || key.IsNull() ? std::string() : key.ToString();
  if (!list_) return;
  if (keys_.size() <= index) keys_.resize(index + 1);
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (i != index && !IsBlank(keys_[i]) && keys_[i] == text) com::Raise(com::kErrKeyExists);
  }
  keys_[index] = text;
}

com::Variant cImageList::ItemKey(int32_t iIndex) const {
  if (iIndex < 1 || iIndex > ImageCount()) com::Raise(com::kErrSubscriptOutOfRange, kErrorSource);
  return com::Variant(static_cast<std::size_t>(iIndex) <= keys_.size() ? keys_[iIndex - 1] : std::string());
}

void cImageList::ItemKey(int32_t iIndex, const com::Variant& value) {
  if (iIndex < 1 || iIndex > ImageCount()) com::Raise(com::kErrSubscriptOutOfRange, kErrorSource);
  SetKey(static_cast<std::size_t>(iIndex - 1), value);
}

bool cImageList::KeyExists(const std::string& sKey) {
  if (ImageCount() == 0) return false;
  ResizeKeys();
  return std::find(keys_.begin(), keys_.end(), sKey) != keys_.end();
}

bool cImageList::AddFromHandle(const img::Bitmap& hImage, ImageTypes iType, const com::Variant& vKey, int32_t lBackColor,
                               const com::Variant& vKeyAfter) {
  if (!list_ || hImage.Empty()) return false;
  std::optional<int32_t> target;
  const bool numberZero = vKeyAfter.IsNumeric() && !vKeyAfter.IsString() && vKeyAfter.ToDouble() == 0;
  if (!vKeyAfter.IsEmpty() && list_->Count() > 0 && !numberZero) target = ItemIndex(vKeyAfter);

  img::Bitmap image;
  switch (iType) {
    case IMAGE_BITMAP: {
      const int32_t mask = lBackColor == -1 ? ColourOf(PixelAt(hImage, 0, 0)) : TranslateColor(static_cast<uint32_t>(lBackColor));
      image = Masked(hImage, mask);
      break;
    }
    case IMAGE_ICON:
    case IMAGE_CURSOR:
      image = hImage;
      break;
    default:
      return false;
  }
  const int added = list_->Add(image);
  if (added < 0) return false;
  ResizeKeys();
  std::size_t at = static_cast<std::size_t>(added);
  if (target && *target < added) {
    // Walk the new image down to the target; the ones it passes move up.
    for (int i = added; i > *target; --i) {
      list_->Copy(i, i - 1, true);
      std::swap(keys_[static_cast<std::size_t>(i)], keys_[static_cast<std::size_t>(i - 1)]);
    }
    at = static_cast<std::size_t>(*target);
  }
  SetKey(at, vKey);
  return true;
}

int32_t cImageList::AddFromFile(const std::string& sFIleName, ImageTypes iType, const com::Variant& vKey, bool bMapSysColors,
                                int32_t lBackColor, const com::Variant& vKeyAfter) {
  if (!list_) return 0;
  img::Bitmap image;
  try {
    image = img::LoadImageFileRgba(sFIleName);
  } catch (const com::ComError&) {
    return 0;
  }
  if (bMapSysColors) MapSysColours(image);
  return AddFromHandle(image, iType, vKey, lBackColor, vKeyAfter) ? -1 : 0;
}

int32_t cImageList::AddFromPictureBox(const img::Bitmap& hdc, const com::Variant& vKey, int32_t LeftPixels, int32_t TopPixels,
                                      int32_t lBackColor) {
  if (!list_ || hdc.Empty() || !CellSizeValid(iconSizeX_, iconSizeY_)) return 0;
  int32_t background = lBackColor == -1 ? ColourOf(PixelAt(hdc, 0, 0)) : TranslateColor(static_cast<uint32_t>(lBackColor));
  if (background < 0) background = 0xC0C0C0;
  img::Bitmap cell = img::Bitmap::Create(iconSizeX_, iconSizeY_, 3);
  for (int y = 0; y < cell.height; ++y) {
    for (int x = 0; x < cell.width; ++x) SetPixel(cell, x, y, RgbOf(background));
  }
  // A 16 x 16 region, cut at the picture's right and bottom edges.
  const int64_t width = LeftPixels + int64_t{16} <= hdc.width ? 16 : int64_t{hdc.width} - LeftPixels;
  const int64_t height = TopPixels + int64_t{16} <= hdc.height ? 16 : int64_t{hdc.height} - TopPixels;
  bool copied = false;
  if (width > 0 && height > 0) {
    for (int64_t y = 0; y < height && y < cell.height; ++y) {
      for (int64_t x = 0; x < width && x < cell.width; ++x) {
        const int64_t sx = LeftPixels + x, sy = TopPixels + y;
        if (sx < 0 || sy < 0) continue;
        SetPixel(cell, static_cast<int>(x), static_cast<int>(y), PixelAt(hdc, static_cast<int>(sx), static_cast<int>(sy)));
      }
    }
    copied = true;
  }
  AddFromHandle(cell, IMAGE_BITMAP, vKey, background);
  return copied ? 2 : 0;
}

void cImageList::RemoveImage(const com::Variant& vKey) {
  if (!list_) return;
  const int32_t i = ItemIndex(vKey);
  list_->Remove(i);
  if (static_cast<std::size_t>(i) < keys_.size()) keys_.erase(keys_.begin() + i);
  ResizeKeys();
}

void cImageList::SwapOrCopyImage(const com::Variant& vKeySrc, const com::Variant& vKeyDst, eilSwapTypes eSwap) {
  if (!list_) return;
  const int32_t s = ItemIndex(vKeySrc);
  const int32_t d = ItemIndex(vKeyDst);
  ResizeKeys();
  if (eSwap == eilSwap) {
    list_->Copy(d, s, true);
    std::swap(keys_[static_cast<std::size_t>(s)], keys_[static_cast<std::size_t>(d)]);
  } else {
    list_->Copy(d, s, false);
  }
}

void cImageList::DrawImage(const com::Variant& vKey, img::Bitmap& hdc, int16_t xPixels, int16_t yPixels, bool bSelected,
                           bool bCut, bool bDisabled, uint32_t oCutDitherColour, const img::ImageList* hExternalIml) const {
  const int32_t i = ItemIndex(vKey);
  const img::ImageList* list = hExternalIml ? hExternalIml : list_.get();
  if (!list || i >= list->Count()) return;
  const img::Bitmap& image = list->Image(i);
  if (bCut) {
    int32_t colour = TranslateColor(oCutDitherColour);
    if (colour < 0) colour = GetSysColor(kColorWindow);
    img::DrawOver(hdc, Blend50(image, colour), xPixels, yPixels);
  } else if (bDisabled) {
    img::DrawOver(hdc, Shape(image, GetSysColor(kColorBtnHighlight)), xPixels + 1, yPixels + 1);
    img::DrawOver(hdc, Shape(image, GetSysColor(kColorBtnShadow)), xPixels, yPixels);
  } else if (bSelected) {
    img::DrawOver(hdc, Blend50(image, GetSysColor(kColorHighlight)), xPixels, yPixels);
  } else {
    img::DrawOver(hdc, image, xPixels, yPixels);
  }
}

std::shared_ptr<StdPicture> cImageList::ItemPicture(const com::Variant& vKey) const {
  return IconToPicture(ItemCopyOfIcon(vKey));
}

img::Bitmap cImageList::ItemCopyOfIcon(const com::Variant& vKey) const {
  const int32_t i = ItemIndex(vKey);
  return list_->Image(i);
}

std::shared_ptr<StdPicture> cImageList::ImagePictureStrip(const com::Variant& vStartKey, const com::Variant& vEndKey,
                                                          uint32_t oBackColor) const {
  if (!list_) return nullptr;
  const int32_t s = vStartKey.IsEmpty() ? 0 : ItemIndex(vStartKey);
  const int32_t e = vEndKey.IsEmpty() ? ImageCount() - 1 : ItemIndex(vEndKey);
  if (e <= s || e < 0) return nullptr;
  const int64_t width = int64_t{ImageCount()} * iconSizeX_;
  if (width > INT32_MAX || !CellSizeValid(static_cast<int32_t>(width), iconSizeY_)) return nullptr;
  int32_t background = TranslateColor(oBackColor);
  if (background < 0) background = GetSysColor(kColorBtnFace);
  img::Bitmap strip = img::Bitmap::Create(static_cast<int>(width), iconSizeY_, 3);
  for (int y = 0; y < strip.height; ++y) {
    for (int x = 0; x < strip.width; ++x) SetPixel(strip, x, y, RgbOf(background));
  }
  for (int32_t i = s; i <= e; ++i) img::DrawOver(strip, list_->Image(i), i * iconSizeX_, 0);
  return BitmapToPicture(strip);
}

std::shared_ptr<StdPicture> cImageList::IconToPicture(const img::Bitmap& hIcon) {
  if (hIcon.Empty()) return nullptr;
  return std::make_shared<StdPicture>(StdPicture::kIcon, img::ToRgba(hIcon));
}

std::shared_ptr<StdPicture> cImageList::BitmapToPicture(const img::Bitmap& hBmp) {
  if (hBmp.Empty()) return nullptr;
  return std::make_shared<StdPicture>(StdPicture::kBitmap, hBmp);
}

int32_t cImageList::TranslateColor(uint32_t clr, int32_t) { return TranslateOleColour(clr); }

}  // namespace korm
