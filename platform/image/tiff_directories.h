#pragma once
// The chain of a TIFF file's directories measured against the file itself.
// libtiff reads what lies past the end of the file as zeros and goes on, so
// a multi-page file cut inside a directory, inside the values a directory
// keeps apart from it, or inside its link to the next page reads as fewer
// pages, or as whole; measured first, such a file is damaged.

#include <cstdint>
#include <span>
#include <string>

namespace img::detail {

// Empty when the chain holds at most maxDirectories directories and the
// header and each of them fit in the file: its entries, the values they
// point to, and its link to the next. Otherwise what does not fit, or that
// there are more (every directory a page: "more than N pages"), or that
// two strips or tiles of the file read the same bytes ("pages 1 and 2 read
// the same data at byte N"), seen before anything past the directories is
// read. Classic TIFF and BigTIFF, either byte order.
std::string TiffDirectoryFault(std::span<const uint8_t> bytes, int maxDirectories);

}  // namespace img::detail
