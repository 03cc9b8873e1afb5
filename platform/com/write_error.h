#pragma once
// A file that could not be written, with the system's cause (an errno):
// whoever catches it as a ComError may still tell a full disk, a file size
// limit or a read-only file system from damage.

#include <cstdint>
#include <string>
#include <utility>

#include "platform/com/error.h"

namespace com {

class WriteError : public ComError {
 public:
  WriteError(int32_t number, std::string source, std::string description, int32_t cause)
      : ComError(number, std::move(source), std::move(description)), cause_(cause) {}
  int32_t Cause() const noexcept { return cause_; }

 private:
  int32_t cause_;
};

// The system's cause of a failed write that e tells of; 0 for any other error.
inline int32_t WriteCause(const ComError& e) noexcept {
  const auto* write = dynamic_cast<const WriteError*>(&e);
  return write ? write->Cause() : 0;
}

}  // namespace com
