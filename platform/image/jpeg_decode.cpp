// JPEG decoding and header reading over libjpeg-turbo.

#include <algorithm>
#include <string>

#include "platform/image/codecs.h"
#include "platform/image/image_error.h"
#include "platform/image/jpeg_info.h"
#include "platform/image/jpeg_support.h"

namespace img {

namespace {

constexpr char kSource[] = "img.DecodeImage";

// Destroys the decompressor however the caller leaves.
struct DecompressGuard {
  jpeg_decompress_struct* cinfo;
  ~DecompressGuard() { jpeg_destroy_decompress(cinfo); }
};

double DensityToDpi(const jpeg_decompress_struct& cinfo, UINT16 density) {
  if (!cinfo.saw_JFIF_marker || density == 0) return kDefaultDpi;
  if (cinfo.density_unit == 1) return density;
  if (cinfo.density_unit == 2) return density * 2.54;
  return kDefaultDpi;
}

// See jpeg_support.h: no C++ object lives in this frame. tables, when
// there are any, are read first, as a TIFF's JPEGTables before a strip.
bool ReadHeader(jpeg_decompress_struct* cinfo, detail::JpegErrorManager* err, detail::JpegChunkSource* src,
                std::span<const uint8_t> bytes, std::span<const uint8_t> tables = {},
                std::size_t piece = detail::kJpegPiece) {
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(cinfo);
  if (!tables.empty()) {
    detail::UseChunkSource(cinfo, src, tables, piece);
    jpeg_read_header(cinfo, FALSE);
  }
  detail::UseChunkSource(cinfo, src, bytes, piece);
  jpeg_read_header(cinfo, TRUE);
  return true;
}

bool Decompress(jpeg_decompress_struct* cinfo, detail::JpegErrorManager* err, Bitmap* out) {
  if (setjmp(err->jump)) return false;
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cinfo->jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(cinfo);
  const int64_t w = cinfo->output_width;
  const int64_t h = cinfo->output_height;
  const int comps = cinfo->output_components;
  out->width = static_cast<int>(w);
  out->height = static_cast<int>(h);
  out->channels = comps == 1 ? 1 : 3;
  out->pixels.resize(out->Stride() * out->height);
  // Pool memory, freed with the decompressor even after a jump.
  JSAMPARRAY cmykRow = nullptr;
  if (comps == 4) {
    cmykRow = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                          static_cast<JDIMENSION>(w * 4), 1);
  }
  const bool inverted = cinfo->saw_Adobe_marker;
  while (cinfo->output_scanline < cinfo->output_height) {
    uint8_t* row = out->Row(static_cast<int>(cinfo->output_scanline));
    JSAMPROW target = comps == 4 ? cmykRow[0] : row;
    jpeg_read_scanlines(cinfo, &target, 1);
    if (comps == 4) {
      for (int64_t x = 0; x < w; ++x) {
        const uint8_t* p = cmykRow[0] + x * 4;
        const int k = inverted ? p[3] : 255 - p[3];
        for (int c = 0; c < 3; ++c) {
          const int v = inverted ? p[c] : 255 - p[c];
          row[x * 3 + c] = static_cast<uint8_t>(v * k / 255);
        }
      }
    }
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

// Every scan line decoded into one row and dropped. The picture is made at
// an eighth of its size: every code of every block is still read (and
// judged), only the pixels nobody keeps are not worked out.
bool ReadRows(jpeg_decompress_struct* cinfo, detail::JpegErrorManager* err) {
  if (setjmp(err->jump)) return false;
  cinfo->scale_num = 1;
  cinfo->scale_denom = 8;
  jpeg_start_decompress(cinfo);
  JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                               cinfo->output_width * cinfo->output_components, 1);
  while (cinfo->output_scanline < cinfo->output_height) jpeg_read_scanlines(cinfo, row, 1);
  jpeg_finish_decompress(cinfo);
  return true;
}

// Where a TIFF's strip or tile, its header read, is not what the page
// says (libtiff's JPEG codec refuses it, or warns and gives rows it does
// not have); empty when it is.
std::string StrileFault(const jpeg_decompress_struct& cinfo, const detail::JpegStrile& strile) {
  const auto size = [](uint32_t width, uint32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
  };
  if (cinfo.image_width != strile.width || cinfo.image_height < strile.height ||
      cinfo.image_height > std::max(strile.height, strile.mostHeight)) {
    return "a JPEG strip or tile of " + size(cinfo.image_width, cinfo.image_height) + " pixels where the page has " +
           size(strile.width, strile.height);
  }
  if (cinfo.num_components != strile.components) {
    return "a JPEG strip or tile of " + std::to_string(cinfo.num_components) + " components where the page has " +
           std::to_string(strile.components);
  }
  if (cinfo.data_precision != strile.bits) {
    return "a JPEG strip or tile of " + std::to_string(cinfo.data_precision) + "-bit samples where the page has " +
           std::to_string(strile.bits);
  }
  // libtiff reads it, but warns that other readers may not.
  if (cinfo.progressive_mode) return "a progressive JPEG strip or tile, which JPEG in TIFF does not allow";
  for (int c = 0; c < cinfo.num_components; ++c) {
    const int h = c == 0 ? strile.lumaH : 1;
    const int v = c == 0 ? strile.lumaV : 1;
    if (cinfo.comp_info[c].h_samp_factor != h || cinfo.comp_info[c].v_samp_factor != v) {
      return "a JPEG strip or tile whose sampling is not the page's";
    }
  }
  return {};
}

}  // namespace

namespace detail {

void CheckJpeg(std::span<const uint8_t> bytes, const std::function<void(const std::string&)>& warn,
               std::span<const uint8_t> tables, std::string_view format, const JpegStrile* strile,
               std::size_t piece) {
  JpegErrorManager err;
  err.warn = &warn;
  JpegChunkSource src{};
  jpeg_decompress_struct cinfo{};
  cinfo.err = InstallErrorManager(&err);
  const bool created = ReadHeader(&cinfo, &err, &src, bytes, tables, piece);
  DecompressGuard guard{&cinfo};
  if (!created) RaiseJpeg(kSource, format, err);
  if (strile != nullptr) {
    if (const std::string fault = StrileFault(cinfo, *strile); !fault.empty()) RaiseBadImage(kSource, format, fault);
  }
  JpegScanWatch watch;
  BoundDecompression(kSource, &cinfo, &err, &watch);
  if (!ReadRows(&cinfo, &err)) RaiseJpeg(kSource, format, err);
}

Bitmap DecodeJpeg(std::span<const uint8_t> bytes) {
  JpegErrorManager err;
  JpegChunkSource src{};
  jpeg_decompress_struct cinfo{};
  cinfo.err = InstallErrorManager(&err);
  const bool created = ReadHeader(&cinfo, &err, &src, bytes);
  DecompressGuard guard{&cinfo};
  if (!created) RaiseJpeg(kSource, "JPEG", err);
  JpegScanWatch watch;
  BoundDecompression(kSource, &cinfo, &err, &watch);
  Bitmap out;
  if (!Decompress(&cinfo, &err, &out)) RaiseJpeg(kSource, "JPEG", err);
  out.dpiX = DensityToDpi(cinfo, cinfo.X_density);
  out.dpiY = DensityToDpi(cinfo, cinfo.Y_density);
  return out;
}

}  // namespace detail

JpegInfo ReadJpegInfo(std::span<const uint8_t> bytes) {
  detail::JpegErrorManager err;
  detail::JpegChunkSource src{};
  jpeg_decompress_struct cinfo{};
  cinfo.err = detail::InstallErrorManager(&err);
  const bool ok = ReadHeader(&cinfo, &err, &src, bytes);
  DecompressGuard guard{&cinfo};
  if (!ok) detail::RaiseJpeg("img.ReadJpegInfo", "JPEG", err);
  JpegInfo info;
  info.width = static_cast<int>(cinfo.image_width);
  info.height = static_cast<int>(cinfo.image_height);
  info.components = cinfo.num_components;
  info.adobeInverted =
      cinfo.saw_Adobe_marker && (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK);
  // Some writers pad after the end-of-image marker; look near the end only.
  const std::size_t tail = std::min<std::size_t>(bytes.size(), 1024);
  for (std::size_t i = bytes.size() - tail; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xD9) info.complete = true;
  }
  return info;
}

}  // namespace img
