#pragma once
// cImageList: one list of equal-sized images with a text key per image, so
// the host's windows can fetch, draw, reorder and remove images by key or
// by position and hand the list to other controls. Images keep their
// transparency as RGBA; a surface to draw on (the device context of the
// host's platform) is an RGB or RGBA picture.
//
// Keys are compared exactly; an empty key, or one of blanks, may occur on
// any number of images, every other key on one at most. Where a key is
// taken, a number (or text that reads as one) is a position from 1, and
// anything else a key: a key that reads as a number can be stored but not
// looked up.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/desktop/std_picture.h"
#include "platform/com/object.h"
#include "platform/com/variant.h"
#include "platform/image/bitmap.h"
#include "platform/image/image_list.h"

namespace korm {

enum eilColourDepth : int32_t {
  ILC_COLOR = 0,
  ILC_COLOR4 = 4,
  ILC_COLOR8 = 8,
  ILC_COLOR16 = 16,
  ILC_COLOR24 = 24,
  ILC_COLOR32 = 32,
};
enum ImageTypes : int32_t { IMAGE_BITMAP = 0, IMAGE_ICON = 1, IMAGE_CURSOR = 2 };
enum eilSwapTypes : int32_t { eilCopy = 0, eilSwap = 1 };
enum eilIconState : int32_t { Normal = 0, Disabled = 1 };

class cImageList : public com::Object {
 public:
  // Error source of a key that resolves to no image.
  static constexpr char kErrorSource[] = "KormCommon.ImageList";

  cImageList() = default;
  // A copy would share the images but not the keys.
  cImageList(const cImageList&) = delete;
  cImageList& operator=(const cImageList&) = delete;
  cImageList(cImageList&&) = default;
  cImageList& operator=(cImageList&&) = default;

  std::string TypeName() const override { return "cImageList"; }

  // Our surfaces are always 32-bit.
  eilColourDepth SystemColourDepth() const { return ILC_COLOR32; }
  // Swap: the two images change places and their keys with them. Copy: the
  // image at vKeySrc is copied over the one at vKeyDst; every key stays
  // where it was.
  void SwapOrCopyImage(const com::Variant& vKeySrc, const com::Variant& vKeyDst, eilSwapTypes eSwap = eilSwap);
  // Drops the present list and starts an empty one of IconSizeX x IconSizeY;
  // false (and no list) for a size below 1 x 1.
  bool Create();
  void Destroy();
  // Draws with transparency at (x, y) of hdc; selected: blended half with the
  // highlight colour; cut: blended half with oCutDitherColour; disabled: the
  // shape embossed in the 3-D highlight and shadow colours. hExternalIml, when
  // given, is drawn from at the position the key has here.
  void DrawImage(const com::Variant& vKey, img::Bitmap& hdc, int16_t xPixels, int16_t yPixels, bool bSelected = false,
                 bool bCut = false, bool bDisabled = false, uint32_t oCutDitherColour = 0x80000005,
                 const img::ImageList* hExternalIml = nullptr) const;
  int32_t IconSizeX() const { return iconSizeX_; }
  void IconSizeX(int32_t value) { iconSizeX_ = value; }
  int32_t IconSizeY() const { return iconSizeY_; }
  void IconSizeY(int32_t value) { iconSizeY_ = value; }
  // Kept and reported; every list holds 32-bit RGBA whatever it says.
  eilColourDepth ColourDepth() const { return colourDepth_; }
  void ColourDepth(eilColourDepth value) { colourDepth_ = value; }
  int16_t ImageCount() const;
  void RemoveImage(const com::Variant& vKey);
  bool KeyExists(const std::string& sKey);
  // The 0-based position of a key; error 9 when it names no image.
  int32_t ItemIndex(const com::Variant& vKey) const;
  // The key at 1-based iIndex; error 9 outside 1..ImageCount, 457 (write)
  // for a key another image holds.
  com::Variant ItemKey(int32_t iIndex) const;
  void ItemKey(int32_t iIndex, const com::Variant& value);
  // The image as an icon picture.
  std::shared_ptr<StdPicture> ItemPicture(const com::Variant& vKey) const;
  // A copy of the image that the caller owns.
  img::Bitmap ItemCopyOfIcon(const com::Variant& vKey) const;
  void Clear() { Create(); }

  // Loads a picture file (any format the image layer reads): -1 when it was
  // added, 0 when there is no list or the file could not be read.
  int32_t AddFromFile(const std::string& sFIleName, ImageTypes iType, const com::Variant& vKey = {},
                      bool bMapSysColors = false, int32_t lBackColor = -1, const com::Variant& vKeyAfter = {});
  // Adds a copy. A bitmap's pixels of lBackColor (-1: its top-left pixel's
  // colour) become transparent; an icon or cursor keeps its own alpha. The
  // image is scaled to the list's size when it differs. Appended, or put in
  // front of the image vKeyAfter names (missing or the number 0: appended).
  // False when there is no list, the image is empty or the type unknown.
  // Errors: 9 for an unknown vKeyAfter (nothing added), 457 for a key
  // another image holds (the image stays, without key).
  bool AddFromHandle(const img::Bitmap& hImage, ImageTypes iType, const com::Variant& vKey = {}, int32_t lBackColor = -1,
                     const com::Variant& vKeyAfter = {});
  // Adds the 16 x 16 region at (LeftPixels, TopPixels) of hdc on a cell
  // filled with lBackColor (-1: hdc's top-left pixel), which stays
  // transparent. 0 when there is no list or no region lay inside hdc, else 2.
  int32_t AddFromPictureBox(const img::Bitmap& hdc, const com::Variant& vKey = {}, int32_t LeftPixels = 0,
                            int32_t TopPixels = 0, int32_t lBackColor = -1);
  // The list itself, to hand to other controls; nullptr when there is none.
  std::shared_ptr<const img::ImageList> hIml() const { return list_; }
  // Images vStartKey to vEndKey (missing: first and last) drawn side by side
  // on a strip as wide as the whole list over oBackColor; nullptr for a
  // range of fewer than two images or without a list.
  std::shared_ptr<StdPicture> ImagePictureStrip(const com::Variant& vStartKey = {}, const com::Variant& vEndKey = {},
                                                uint32_t oBackColor = 0x8000000F) const;
  // nullptr for an empty picture.
  static std::shared_ptr<StdPicture> IconToPicture(const img::Bitmap& hIcon);
  static std::shared_ptr<StdPicture> BitmapToPicture(const img::Bitmap& hBmp);
  // RGB of an OLE colour; -1 when it names none.
  static int32_t TranslateColor(uint32_t clr, int32_t hPal = 0);

 private:
  void SetKey(std::size_t index, const com::Variant& key);
  void ResizeKeys();

  std::shared_ptr<img::ImageList> list_;
  int32_t iconSizeX_ = 16;
  int32_t iconSizeY_ = 16;
  eilColourDepth colourDepth_ = ILC_COLOR;
  std::vector<std::string> keys_;
};

}  // namespace korm
