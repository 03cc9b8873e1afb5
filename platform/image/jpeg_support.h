#pragma once
// libjpeg reports fatal errors through a callback that must not return; we
// longjmp back to the function that called into the library. Functions that
// call setjmp hold no C++ object with a destructor in their own frame, so
// the jump skips nothing.

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

// After <cstdio>: jpeglib.h uses size_t and FILE without declaring them.
#include <jpeglib.h>
#include <jerror.h>

namespace img::detail {

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  // Where the first warning about odd but readable data goes; none: dropped.
  const std::function<void(const std::string&)>* warn = nullptr;
};

// Installs the handlers on err and returns &err->pub for cinfo.err.
// A premature end of the data counts as an error: a truncated download must
// not pass for a picture.
jpeg_error_mgr* InstallErrorManager(JpegErrorManager* err);

}  // namespace img::detail
