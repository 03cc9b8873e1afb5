#include "platform/image/image_list.h"

#include <utility>

#include "platform/com/error.h"
#include "platform/image/resample.h"
#include "platform/image/rgba.h"

namespace img {

ImageList::ImageList(int width, int height) : width_(width), height_(height) {
  if (width < 1 || height < 1) com::Raise(com::kErrInvalidArgument, "img.ImageList", "An image list needs cells of at least 1 x 1");
}

int ImageList::Add(const Bitmap& image) {
  if (image.Empty()) return -1;
  Bitmap rgba = ToRgba(image);
  if (rgba.width != width_ || rgba.height != height_) rgba = Resize(rgba, width_, height_);
  images_.push_back(std::move(rgba));
  return Count() - 1;
}

bool ImageList::Remove(int index) {
  if (index < 0 || index >= Count()) return false;
  images_.erase(images_.begin() + index);
  return true;
}

bool ImageList::Copy(int dst, int src, bool swap) {
  if (dst < 0 || dst >= Count() || src < 0 || src >= Count()) return false;
  if (swap) {
    std::swap(images_[dst], images_[src]);
  } else {
    images_[dst] = images_[src];
  }
  return true;
}

const Bitmap& ImageList::Image(int index) const {
  if (index < 0 || index >= Count()) com::Raise(com::kErrSubscriptOutOfRange, "img.ImageList");
  return images_[index];
}

}  // namespace img
