#pragma once
// The content codings of a reply as the engine sees them. The request object
// undoes them where the reply is received (gzip and x-gzip of one member or
// several, deflate zlib-wrapped or bare, identity, in any letter case, a
// list of them undone last first) and bounds every body whatever its coding;
// every reader then sees only the decoded bytes. Here: what the engine asks
// for, the words of a refused body, and the decoder of a coded body already
// held in memory.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/gzip.h"
#include "platform/http/body_fault.h"

namespace http {
class Request;
}

namespace brivo::modGZip {

// The codings the request object decodes: all that a request may ask for.
inline constexpr const char* kAcceptEncoding = "gzip, deflate";

enum class CodingStatus {
  kDecoded,     // every coding undone, within the bound
  kTruncated,   // a coded stream ends before its end: a cut transfer
  kCorrupt,     // a coded stream is damaged or is not of its coding
  kTooLarge,    // it decodes past the bound: a fault of the answer itself
  kNotDecoded,  // a coding we do not decode (br, zstd, compress, unknown)
};

struct DecodedBody {
  std::vector<uint8_t> bytes;  // the decoded bytes; empty unless kDecoded
  CodingStatus status = CodingStatus::kDecoded;
  std::string coding;  // the coding at fault, as the reply names it
  std::size_t bound = kMaxDecodedBytes;

  bool Ok() const { return status == CodingStatus::kDecoded; }
  // A cut or damaged coding: the transfer went wrong, fetching again may mend it.
  bool Damaged() const { return status == CodingStatus::kTruncated || status == CodingStatus::kCorrupt; }
  // The fault in words, naming the coding; empty when decoded.
  std::string Fault() const;
};

// Undoes the codings of contentEncoding (a Content-Encoding list) on a body
// held in memory, as the request object does on a body it receives.
DecodedBody DecodeContent(std::span<const uint8_t> body, std::string_view contentEncoding,
                          std::size_t bound = kMaxDecodedBytes);

// Whether a Content-Encoding list names any coding but identity.
bool IsCoded(std::string_view contentEncoding);

// A refused body in words, naming its coding or the bound; empty for none.
std::string FaultText(const http::BodyFault& fault);

// The fault of the last reply's body; none before any reply.
http::BodyFault ReplyFault(const http::Request& request);

// Every line of a header of the last reply as one list (RFC 9110, 5.3:
// "gzip" twice is "gzip, gzip"); empty when absent or before a reply.
std::string HeaderList(const http::Request& request, std::string_view name);

// The last reply's text (its codings already undone, read by its charset).
// A body that was refused is logged, naming its fault and the address, and
// gives an empty text.
std::string ReplyText(const http::Request& request);

}  // namespace brivo::modGZip
