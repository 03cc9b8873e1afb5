#pragma once
// A list of equal-sized RGBA images, addressed by 0-based position, as a
// window's toolbar or tree takes them.

#include <vector>

#include "platform/image/bitmap.h"

namespace img {

class ImageList {
 public:
  // Cells of width x height pixels; raises 5 for a size below 1 x 1.
  ImageList(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return static_cast<int>(images_.size()); }

  // Appends a copy (as RGBA, scaled to the cell when its size differs) and
  // returns its position; -1 for an empty picture.
  int Add(const Bitmap& image);
  // False for a position outside the list.
  bool Remove(int index);
  // Swap: the two images change places; else the image at src is copied
  // over the one at dst. False for a position outside the list.
  bool Copy(int dst, int src, bool swap);
  // Raises 9 for a position outside the list.
  const Bitmap& Image(int index) const;

 private:
  int width_;
  int height_;
  std::vector<Bitmap> images_;
};

}  // namespace img
