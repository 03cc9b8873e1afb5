#pragma once
// Why the body of a reply was not taken: the request object holds no body
// then, so no reader can take coded or partial bytes for the reply.

#include <cstddef>
#include <string>

namespace http {

enum class BodyFaultKind {
  kNone,
  kTruncated,   // a coded stream ends before its end: a cut transfer
  kCorrupt,     // a coded stream is damaged, or is not of its coding
  kTooLarge,    // the body, as it came or decoded, is larger than the bound
  kNotDecoded,  // a coding we do not decode (br, zstd, compress, an unknown name)
};

struct BodyFault {
  BodyFaultKind kind = BodyFaultKind::kNone;
  // The coding at fault, as the reply names it; empty for a body past the
  // bound that came without a coding.
  std::string coding;
  std::size_t bound = 0;  // the bound in force, for kTooLarge

  explicit operator bool() const { return kind != BodyFaultKind::kNone; }
  // Cut or damaged: the transfer went wrong, asking again may mend it.
  bool Damaged() const { return kind == BodyFaultKind::kTruncated || kind == BodyFaultKind::kCorrupt; }
};

}  // namespace http
