#pragma once
// Writes every byte, going on after a signal or a short write: the platform's.

#include "platform/fd/write_all.h"

namespace korm {

using plat::WriteAll;
using plat::WriteCall;

}  // namespace korm
