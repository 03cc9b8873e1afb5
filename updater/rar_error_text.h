#pragma once
// The texts of the archive library's error codes, by the step that met them,
// and the wrapper's own codes.

#include <cstdint>
#include <string>

namespace tarnex {

enum RarErrorCode : int32_t {
  kErrNoMemory = 11,
  kErrBadData = 12,
  kErrBadArchive = 13,
  kErrUnknownFormat = 14,
  kErrOpen = 15,
  kErrCreate = 16,
  kErrClose = 17,
  kErrRead = 18,
  kErrWrite = 19,
  kErrSmallBuffer = 20,
  kErrBadPassword = 24,
  kErrArrayTooSmall = 5000,
  kErrUnknownMode = 5002,
};

// Code 12 names a wrong password too when the archive's encrypted headers
// cannot tell it from damage.
std::string OpenErrorText(int32_t code, bool passwordMayBeWrong = false);
std::string CommentErrorText(int32_t code);
// Code 12 names a wrong password as the likely cause once a password was
// given or asked for.
std::string ProcessErrorText(int32_t code, bool passwordFlag);

}  // namespace tarnex
