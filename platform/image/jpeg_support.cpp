#include "platform/image/jpeg_support.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/image/codec_reports.h"
#include "platform/image/image_error.h"

namespace img::detail {

namespace {

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  err->tooLarge = cinfo->err->msg_code == JERR_OUT_OF_MEMORY || cinfo->err->msg_code == JERR_NO_BACKING_STORE;
  std::longjmp(err->jump, 1);
}

// Warnings that mean the picture's data is not all there or not as coded
// (codec_reports.h): libjpeg fills what is missing with grey and goes on. A
// cut download gives them, as a segment cut short or overwritten does.
bool DataLost(j_common_ptr cinfo) {
  const bool afterScanData =
      cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > 0;
  return JpegWarningLosesData(cinfo->err->msg_code, afterScanData);
}

void EmitMessage(j_common_ptr cinfo, int msgLevel) {
  // Warnings about odd but readable data (stray bytes before a marker) are
  // passed on (the first one, as libjpeg itself would print it), never
  // printed; data lost is fatal.
  if (msgLevel >= 0) return;
  if (DataLost(cinfo)) ErrorExit(cinfo);
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  if (cinfo->err->num_warnings++ == 0 && err->warn != nullptr && *err->warn) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    try {
      (*err->warn)(text);
    } catch (...) {
      // Nothing may unwind through libjpeg's frames.
    }
  }
}

void OutputMessage(j_common_ptr) {}

void WatchScans(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= kMaxJpegScans) return;
  auto* watch = reinterpret_cast<JpegScanWatch*>(cinfo->progress);
  std::snprintf(watch->err->message, sizeof watch->err->message, "the picture has more than %d scans", kMaxJpegScans);
  std::longjmp(watch->err->jump, 1);
}

// Below the 512 bytes a block libjpeg-turbo needs in its buffer to take
// the fast path (jdhuff.c), for an MCU of a single block.
constexpr std::size_t kLargestCheckedPiece = 511;

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<JpegChunkSource*>(cinfo->src);
  static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
  if (src->pos >= src->bytes.size()) {
    // As libjpeg's own memory source: the end is damage (JWRN_JPEG_EOF
    // counts as loss), an end marker lets it finish.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kEnd;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
  }
  const std::size_t n = std::min(src->piece, src->bytes.size() - src->pos);
  src->pub.next_input_byte = src->bytes.data() + src->pos;
  src->pub.bytes_in_buffer = n;
  src->pos += n;
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  auto* src = reinterpret_cast<JpegChunkSource*>(cinfo->src);
  auto skip = static_cast<std::size_t>(count);
  if (skip <= src->pub.bytes_in_buffer) {
    src->pub.next_input_byte += skip;
    src->pub.bytes_in_buffer -= skip;
    return;
  }
  skip -= src->pub.bytes_in_buffer;
  src->pos += std::min(skip, src->bytes.size() - src->pos);
  src->pub.bytes_in_buffer = 0;
}

void TermSource(j_decompress_ptr) {}

uint64_t RoundUp(uint64_t value, uint64_t step) { return (value + step - 1) / step * step; }

}  // namespace

jpeg_error_mgr* InstallErrorManager(JpegErrorManager* err) {
  jpeg_error_mgr* pub = jpeg_std_error(&err->pub);
  pub->error_exit = ErrorExit;
  pub->emit_message = EmitMessage;
  pub->output_message = OutputMessage;
  err->message[0] = '\0';
  return pub;
}

void RaiseJpeg(std::string_view source, std::string_view format, const JpegErrorManager& err) {
  if (err.tooLarge) RaiseTooLargeToCheck(source, format, err.message);
  RaiseBadImage(source, format, err.message);
}

void UseChunkSource(jpeg_decompress_struct* cinfo, JpegChunkSource* src, std::span<const uint8_t> bytes,
                    std::size_t piece) {
  src->pub.init_source = InitSource;
  src->pub.fill_input_buffer = FillInput;
  src->pub.skip_input_data = SkipInput;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = TermSource;
  src->pub.next_input_byte = nullptr;
  src->pub.bytes_in_buffer = 0;
  src->bytes = bytes;
  src->pos = 0;
  src->piece = std::clamp<std::size_t>(piece, 1, kLargestCheckedPiece);
  cinfo->src = &src->pub;
}

long JpegMemoryBound(const jpeg_decompress_struct& cinfo) {
  uint64_t coefficients = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    coefficients += RoundUp(comp.width_in_blocks, comp.h_samp_factor) *
                    RoundUp(comp.height_in_blocks, comp.v_samp_factor) * sizeof(JBLOCK);
  }
  // Strips: the rows each component is decoded into (a little more than an
  // iMCU row, for the context upsampling needs) and the upsampled rows, under
  // two iMCU rows of each component at full width; twice that, and 1 MiB for
  // libjpeg's tables.
  const uint64_t rowSamples = RoundUp(cinfo.image_width, static_cast<uint64_t>(DCTSIZE) * cinfo.max_h_samp_factor);
  const uint64_t imcuRows = static_cast<uint64_t>(DCTSIZE) * cinfo.max_v_samp_factor;
  const uint64_t strips =
      rowSamples * static_cast<uint64_t>(cinfo.num_components) * 4 * imcuRows + (uint64_t{1} << 20);
  return static_cast<long>(coefficients + strips);
}

void BoundDecompression(std::string_view source, jpeg_decompress_struct* cinfo, JpegErrorManager* err,
                        JpegScanWatch* watch) {
  CheckDimensions(source, "JPEG", cinfo->image_width, cinfo->image_height);
  cinfo->mem->max_memory_to_use = JpegMemoryBound(*cinfo);
  watch->pub = {};
  watch->pub.progress_monitor = WatchScans;
  watch->err = err;
  cinfo->progress = &watch->pub;
}

}  // namespace img::detail
