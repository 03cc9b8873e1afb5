#pragma once
// The system's owner of one file descriptor: the platform's.

#include "platform/fd/unique_fd.h"

namespace korm {

using FileHandle = plat::UniqueFd;

}  // namespace korm
