/*
 * Turns body faults of the HTTP layer into the engine's statuses and log words, and reads header
 * lists and text from a reply. A body held in memory goes through DecodeContent, a received one
 * through ReplyFault and ReplyText; both paths take their wording from FaultText. Nothing is kept
 * between calls.
 */
#include "engine/runtime/content_coding.h"

#include <utility>

#include "engine/runtime/runtime_log.h"
#include "platform/http/content_codings.h"
#include "platform/http/content_decoder.h"
#include "platform/http/http_tokens.h"
#include "platform/http/request.h"
#include "platform/text/utf16.h"

namespace brivo::modGZip {

namespace {

CodingStatus StatusOf(http::BodyFaultKind kind) {
  switch (kind) {
    case http::BodyFaultKind::kNone:
      return CodingStatus::kDecoded;
    case http::BodyFaultKind::kTruncated:
      return CodingStatus::kTruncated;
    case http::BodyFaultKind::kTooLarge:
      return CodingStatus::kTooLarge;
    case http::BodyFaultKind::kNotDecoded:
      return CodingStatus::kNotDecoded;
    case http::BodyFaultKind::kCorrupt:
      break;
  }
  // kCorrupt and a value outside the enum both end here, so an unknown fault is never taken for a
  // decoded body.
  return CodingStatus::kCorrupt;
}

http::BodyFaultKind KindOf(CodingStatus status) {
  switch (status) {
    case CodingStatus::kDecoded:
      return http::BodyFaultKind::kNone;
    case CodingStatus::kTruncated:
      return http::BodyFaultKind::kTruncated;
    case CodingStatus::kTooLarge:
      return http::BodyFaultKind::kTooLarge;
    case CodingStatus::kNotDecoded:
      return http::BodyFaultKind::kNotDecoded;
    case CodingStatus::kCorrupt:
      break;
  }
  return http::BodyFaultKind::kCorrupt;
}

}  // namespace

// Maps the status back to a fault kind, so StatusOf and KindOf must stay inverse or the words
// would not match the status.
std::string DecodedBody::Fault() const { return FaultText(http::BodyFault{KindOf(status), coding, bound}); }

DecodedBody DecodeContent(std::span<const uint8_t> body, std::string_view contentEncoding, std::size_t bound) {
  DecodedBody result;
  result.bound = bound;
  http::BodyFault fault;
  if (!http::DecodeWhole(body, contentEncoding, bound, result.bytes, fault)) {
    // Drops what the decoder may have written before it failed, so no caller takes a partial body
    // for a whole one.
    result.bytes.clear();
    result.status = StatusOf(fault.kind);
    result.coding = fault.coding;
  }
  return result;
}

bool IsCoded(std::string_view contentEncoding) { return !http::CodingsOf(contentEncoding).empty(); }

std::string FaultText(const http::BodyFault& fault) {
  const std::string bound = std::to_string(fault.bound);
  switch (fault.kind) {
    case http::BodyFaultKind::kNone:
      return {};
    case http::BodyFaultKind::kTruncated:
      return "the reply's " + fault.coding + " coding is cut short";
    case http::BodyFaultKind::kCorrupt:
      return "the reply's " + fault.coding + " coding is damaged";
    case http::BodyFaultKind::kTooLarge:
      // With no coding to name, the body itself passed the bound, so the sentence speaks of its
      // size and not of decoding.
      if (fault.coding.empty()) return "the reply's body is larger than " + bound + " bytes: nothing of it is kept";
      return "the reply's " + fault.coding + " coding decodes past " + bound + " bytes: nothing of it is kept";
    case http::BodyFaultKind::kNotDecoded:
      return "the reply's coding " + fault.coding + " is not one we decode";
  }
  return {};
}

http::BodyFault ReplyFault(const http::Request& request) {
  try {
    return request.ResponseBodyFault();
  } catch (const std::exception&) {
    return {};  // no reply yet
  }
}

std::string HeaderList(const http::Request& request, std::string_view name) {
  std::string all;
  try {
    all = request.GetAllResponseHeaders();
  } catch (const std::exception&) {
    return {};  // no reply yet
  }
  const std::string wanted = text::FoldCase(name);
  std::string list;
  std::string_view rest = all;
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    // A last line without CRLF gives npos: substr above has then taken all that was left, and the
    // empty rest ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    const std::size_t colon = line.find(':');
    // A line without a colon, such as a status line, is no header and is skipped.
    if (colon == std::string_view::npos || text::FoldCase(http::TrimSpaceTab(line.substr(0, colon))) != wanted) continue;
    // Lines "Content-Encoding: deflate" and "content-encoding: gzip" give "deflate, gzip"; the
    // order of the lines is kept because codings are undone last first.
    if (!list.empty()) list += ", ";
    list += http::TrimSpaceTab(line.substr(colon + 1));
  }
  return list;
}

std::string ReplyText(const http::Request& request) {
  // Before any reply this is no fault, so the call goes on to ResponseText, and an exception from
  // there reaches the caller.
  const http::BodyFault fault = ReplyFault(request);
  if (fault) {
    runtime::Log(runtime::NowText() + ":Url:" + request.Url() + ";" + FaultText(fault));
    return {};
  }
  return request.ResponseText();
}

}  // namespace brivo::modGZip
