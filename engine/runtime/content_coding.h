#pragma once
// The one decoder of a reply's content codings (RFC 9110, 8.4): gzip and
// x-gzip, deflate zlib-wrapped or raw, identity, in any letter case, a list
// of them undone last first; never more than a bound decoded. Every path
// that reads a coded reply (pages, files, logins) goes through it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/gzip.h"

namespace http {
class Request;
}

namespace brivo::modGZip {

// What one reply may decode to (kMaxDecodedBytes, gzip.h); past it the
// reply is refused, nothing kept.

// The codings DecodeContent undoes: all that a request may ask for.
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

// Undoes the codings of contentEncoding (a Content-Encoding list) on body.
// Without a coding the body comes back as it is (moved, not copied).
DecodedBody DecodeContent(std::vector<uint8_t> body, std::string_view contentEncoding,
                          std::size_t bound = kMaxDecodedBytes);
DecodedBody DecodeContent(std::span<const uint8_t> body, std::string_view contentEncoding,
                          std::size_t bound = kMaxDecodedBytes);

// Whether a Content-Encoding list names any coding but identity.
bool IsCoded(std::string_view contentEncoding);

// Every line of a header of the last reply as one list (RFC 9110, 5.3:
// "gzip" twice is "gzip, gzip"); empty when absent or before a reply.
std::string HeaderList(const http::Request& request, std::string_view name);

// The last reply's Content-Encoding, all its lines as one list.
std::string ContentEncoding(const http::Request& request);

// The last reply's text: its codings undone, then read by its charset as
// ResponseText reads a plain body. A coding that does not decode is logged,
// naming it and the address, and gives an empty text. A caller that has
// decoded the reply already hands over what came out.
std::string ReplyText(const http::Request& request, const DecodedBody* decoded = nullptr);

}  // namespace brivo::modGZip
