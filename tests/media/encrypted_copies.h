#pragma once
// A PDF encrypted by qpdf as offices publish them: an owner password
// only, so every reader opens it, each stream's data kept as it was (cut
// or not) and only encrypted.

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace mediatest {

struct Encryption {
  const char* label;
  const char* qpdfOptions;  // empty: the file is left unencrypted
};

// Unencrypted, RC4 40 and 128, AES 128 and 256; AES with the objects in
// object streams, and linearized.
std::vector<Encryption> Encryptions();

// The file encrypted as `encryption` says (written in dir). Raises
// std::runtime_error when qpdf does not write it.
std::string Encrypted(const std::string& pdf, const Encryption& encryption, const testsupport::TempDir& dir);

}  // namespace mediatest
