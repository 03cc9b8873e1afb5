#pragma once
// JBIG2 data, as a PDF's JBIG2Decode stream holds it (the embedded
// organisation: segments without a file header, its JBIG2Globals stream's
// segments read first), decoded to its end by jbig2dec as readers decode
// it. Every segment must be whole: jbig2dec waits quietly for the rest of
// one cut short and shows the page without it, so its segments are walked
// here first.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace img {

struct Jbig2Size {
  int64_t width = 0;
  int64_t height = 0;
};

// Walks the segments of the globals (none when empty) and of the data,
// hands the page's size to `allow` (which raises to stop; before anything
// is decoded when the page says its height), then reads every generic region
// coded in MMR (of a given length) to its last row as Group 4 fax data, and
// decodes the page within a memory bound of its own. Raises kErrImageData
// for a segment cut short, an MMR region whose data ends before its rows,
// data jbig2dec reports as damaged (its warnings included), a picture above
// the pixel bound; kErrImageBound ("too large to check") for one that needs
// more memory than is allowed.
void CheckJbig2Data(std::span<const uint8_t> data, std::span<const uint8_t> globals,
                    const std::function<void(const Jbig2Size&)>& allow);

}  // namespace img
