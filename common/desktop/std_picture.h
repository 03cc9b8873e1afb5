#pragma once
// StdPicture: a picture object that owns its image, as the host's controls
// take them (an icon keeps its transparency, a bitmap is opaque).

#include <cstdint>
#include <string>
#include <utility>

#include "platform/com/object.h"
#include "platform/image/bitmap.h"

namespace korm {

class StdPicture : public com::Object {
 public:
  enum PictureType : int16_t { kBitmap = 1, kIcon = 3 };

  StdPicture(PictureType type, img::Bitmap image) : type_(type), image_(std::move(image)) {}

  std::string TypeName() const override { return "StdPicture"; }

  PictureType Type() const { return type_; }
  const img::Bitmap& Image() const { return image_; }

 private:
  PictureType type_;
  img::Bitmap image_;
};

}  // namespace korm
