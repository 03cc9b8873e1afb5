#pragma once
// libjpeg reports fatal errors through a callback that must not return; we
// longjmp back to the function that called into the library. Functions that
// call setjmp hold no C++ object with a destructor in their own frame, so
// the jump skips nothing.

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// After <cstdio>: jpeglib.h uses size_t and FILE without declaring them.
#include <jpeglib.h>
#include <jerror.h>

namespace img::detail {

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  // The error was libjpeg's memory refused (its cap, JpegMemoryBound, or
  // the system's): a bound reached, not damage.
  bool tooLarge = false;
  // Where the first warning about odd but readable data goes; none: dropped.
  const std::function<void(const std::string&)>* warn = nullptr;
};

// Installs the handlers on err and returns &err->pub for cinfo.err.
// A premature end of the data, of a data segment, or data that does not
// decode counts as an error: a truncated download must not pass for a
// picture.
jpeg_error_mgr* InstallErrorManager(JpegErrorManager* err);

// Raises for the error err holds: kErrImageBound (too large to check) when
// libjpeg's memory was refused, else kErrImageData.
[[noreturn]] void RaiseJpeg(std::string_view source, std::string_view format, const JpegErrorManager& err);

// The bytes of a JPEG handed to libjpeg a few hundred at a time. Given
// 512 bytes a block of the MCU or more in its buffer, libjpeg-turbo takes
// its fast Huffman path, which reads a code no table holds as a zero and
// says nothing, and reads ahead into its bit buffer by a different count,
// hiding a different number of stray bytes before the next marker; below
// that it takes the checked path, which warns of every bad code. Lives as
// long as the decompressor.
struct JpegChunkSource {
  jpeg_source_mgr pub;
  std::span<const uint8_t> bytes;
  std::size_t pos;
  std::size_t piece;  // bytes handed over at a time
};

// Makes src cinfo's source, reading bytes from their start, piece bytes
// at a time, never more than keep libjpeg on its checked path: the
// verdict is the bytes', whatever the piece. Called again (a TIFF's tables
// read first, then its strip), it reads the new bytes.
void UseChunkSource(jpeg_decompress_struct* cinfo, JpegChunkSource* src, std::span<const uint8_t> bytes,
                    std::size_t piece);

// Watches a decompression's scans; see BoundDecompression. Lives as long
// as the decompressor.
struct JpegScanWatch {
  jpeg_progress_mgr pub;
  JpegErrorManager* err;
};

// What libjpeg may allocate for the picture whose header cinfo has read: a
// picture in several scans (every progressive one) keeps all its
// coefficients, a 2-byte JCOEF for each sample of each component in blocks
// padded to whole MCUs; the strip buffers besides hold a few block rows as
// wide as the picture. libjpeg has no backing store: whole-picture buffers
// past its memory cap are refused, so the cap must fit every valid picture.
long JpegMemoryBound(const jpeg_decompress_struct& cinfo);

// Before jpeg_start_decompress, with the header read: raises kErrImageData
// for a picture above the pixel bound (as CheckDimensions does), then caps
// libjpeg's memory at JpegMemoryBound and has watch stop the decompression
// past kMaxJpegScans (image_error.h) scans (a longjmp to err->jump, the reason in
// err->message).
void BoundDecompression(std::string_view source, jpeg_decompress_struct* cinfo, JpegErrorManager* err,
                        JpegScanWatch* watch);

}  // namespace img::detail
