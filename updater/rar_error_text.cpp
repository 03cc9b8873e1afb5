#include "updater/rar_error_text.h"

namespace tarnex {

std::string OpenErrorText(int32_t code, bool passwordMayBeWrong) {
  switch (code) {
    case kErrNoMemory: return "Not enough memory";
    case kErrBadData: return passwordMayBeWrong ? "Archive header broken - Wrong password?" : "Archive header broken";
    case kErrBadArchive: return "File is not RAR archive";
    case kErrOpen: return "Cannot open file";
    case kErrBadPassword: return "Wrong password";
    default: return "Unknown error";
  }
}

std::string CommentErrorText(int32_t code) {
  switch (code) {
    case kErrNoMemory: return "Not enough memory";
    case kErrBadData: return "Broken comment";
    case kErrUnknownFormat: return "Unknown comment format";
    case kErrSmallBuffer: return "Buffer too small, comments not completely read";
    default: return "Unknown error";
  }
}

std::string ProcessErrorText(int32_t code, bool passwordFlag) {
  switch (code) {
    case kErrBadData: return passwordFlag ? "CRC error - Wrong password?" : "CRC error";
    case kErrBadArchive: return "Bad volume";
    case kErrUnknownFormat: return "Unknown archive format";
    case kErrOpen: return "Volume open error";
    case kErrCreate: return "File create error";
    case kErrClose: return "File close error";
    case kErrRead: return "Read error";
    case kErrWrite: return "Write error";
    case kErrArrayTooSmall: return "Supplied array to small to fit all files";
    case kErrUnknownMode: return "Unknown extracion mode";
    default: return "Unknown error";
  }
}

}  // namespace tarnex
