#pragma once
// The smallest RAR 5 compressed stream a forger needs: one block, marked
// last, that unpacks to given bytes as literals (its header, Huffman
// tables and codes).

#include <string>

#include "updater/rar_bytes.h"

namespace updatertest {

tarnex::Bytes Rar5LiteralBlock(const std::string& bytes);

}  // namespace updatertest
