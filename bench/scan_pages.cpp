#include "bench/scan_pages.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace benchsupport {

namespace {

// A page of print on tinted paper with a photo block: smooth areas, sharp
// edges and some sensor noise, as JPEG meets them in a scan.
void FillRow(std::vector<uint8_t>& row, uint32_t width, uint32_t y, int page, uint32_t& noise) {
  for (uint32_t x = 0; x < width; ++x) {
    noise = noise * 1664525u + 1013904223u;
    const int grain = static_cast<int>(noise >> 28) - 8;
    int r = 236 + grain;
    int g = 232 + grain;
    int b = 222 + grain;
    const bool text = (y / 60) % 3 != 2 && (x / 23 + y / 9 + static_cast<uint32_t>(page)) % 7 < 3 && (y % 60) < 40;
    const bool photo = x > width / 2 && y > 1000 && y < 3000;
    if (photo) {
      r = static_cast<int>((x * 3 + y) % 256);
      g = static_cast<int>((x + y * 2) % 256);
      b = static_cast<int>((x ^ y) % 256);
    } else if (text) {
      r = g = b = 30 + grain;
    }
    row[x * 3] = static_cast<uint8_t>(std::clamp(r, 0, 255));
    row[x * 3 + 1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
    row[x * 3 + 2] = static_cast<uint8_t>(std::clamp(b, 0, 255));
  }
}

}  // namespace

void WriteColourScan(const std::string& path, int pages, uint32_t rowsPerStrip, uint32_t width, uint32_t height,
                     ScanCoding coding) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) std::abort();
  std::vector<uint8_t> row(static_cast<std::size_t>(width) * 3);
  uint32_t noise = 12345;
  for (int page = 0; page < pages; ++page) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (coding == ScanCoding::Jpeg) {
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
      TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
      TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 75);
      TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    } else {
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    }
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip == 0 ? height : rowsPerStrip);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 600.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 600.0);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(page), static_cast<uint16_t>(pages));
    for (uint32_t y = 0; y < height; ++y) {
      FillRow(row, width, y, page, noise);
      if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) std::abort();
    }
    if (!TIFFWriteDirectory(tif)) std::abort();
  }
  TIFFClose(tif);
}

}  // namespace benchsupport
