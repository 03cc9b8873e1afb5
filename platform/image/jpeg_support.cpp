#include "platform/image/jpeg_support.h"

#include <cstring>

namespace img::detail {

namespace {

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int msgLevel) {
  // Warnings about odd but readable data are passed on (the first one, as
  // libjpeg itself would print it), never printed; running out of data is
  // fatal.
  if (msgLevel >= 0) return;
  if (cinfo->err->msg_code == JWRN_JPEG_EOF) ErrorExit(cinfo);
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

}  // namespace

jpeg_error_mgr* InstallErrorManager(JpegErrorManager* err) {
  jpeg_error_mgr* pub = jpeg_std_error(&err->pub);
  pub->error_exit = ErrorExit;
  pub->emit_message = EmitMessage;
  pub->output_message = OutputMessage;
  err->message[0] = '\0';
  return pub;
}

}  // namespace img::detail
