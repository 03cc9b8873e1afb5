#pragma once
// Colour scans as a scanner writes them: A4 pages at 600 dpi (4960 x 7016),
// JPEG in TIFF, YCbCr subsampled 2 x 2, or RGB under Deflate, in strips of
// a few rows.

#include <cstdint>
#include <string>

namespace benchsupport {

inline constexpr uint32_t kA4Width600 = 4960;
inline constexpr uint32_t kA4Height600 = 7016;

enum class ScanCoding { Jpeg, Deflate };

// Writes pages such pages to path; rowsPerStrip 0 puts each page in one strip.
void WriteColourScan(const std::string& path, int pages, uint32_t rowsPerStrip = 16, uint32_t width = kA4Width600,
                     uint32_t height = kA4Height600, ScanCoding coding = ScanCoding::Jpeg);

}  // namespace benchsupport
