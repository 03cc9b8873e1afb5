#include "engine/runtime/content_coding.h"

#include <utility>

#include "engine/runtime/runtime_log.h"
#include "platform/http/charset.h"
#include "platform/http/inflate.h"
#include "platform/http/request.h"
#include "platform/text/utf16.h"

namespace brivo::modGZip {

namespace {

std::string_view Trimmed(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  return v;
}

// The codings of the list in the order they were applied, identity and
// empty members left out.
std::vector<std::string> Codings(std::string_view list) {
  std::vector<std::string> codings;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view member = Trimmed(list.substr(0, comma));
    if (!member.empty() && text::FoldCase(member) != "identity") codings.emplace_back(member);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return codings;
}

CodingStatus StatusOf(http::InflateStatus status) {
  switch (status) {
    case http::InflateStatus::kComplete:
      return CodingStatus::kDecoded;
    case http::InflateStatus::kTruncated:
      return CodingStatus::kTruncated;
    case http::InflateStatus::kTooLarge:
      return CodingStatus::kTooLarge;
    case http::InflateStatus::kCorrupt:
      break;
  }
  return CodingStatus::kCorrupt;
}

// One stream inflated twice: first counted, nothing kept, so a bomb stops
// at the bound having taken no memory; then into room of its exact size.
CodingStatus InflateBounded(std::span<const uint8_t> in, http::InflateWrapper wrapper, std::size_t bound,
                            std::vector<uint8_t>& out) {
  std::size_t size = 0;
  const http::InflateStatus counted =
      http::InflateStream(in, wrapper, bound, [&](std::span<const uint8_t> piece) { size += piece.size(); });
  if (counted != http::InflateStatus::kComplete) return StatusOf(counted);
  std::vector<uint8_t> bytes;
  bytes.reserve(size);
  http::InflateStream(in, wrapper, bound,
                      [&](std::span<const uint8_t> piece) { bytes.insert(bytes.end(), piece.begin(), piece.end()); });
  out = std::move(bytes);
  return CodingStatus::kDecoded;
}

// Undoes one coding; out holds its result when decoded.
CodingStatus Undo(std::string_view coding, std::span<const uint8_t> in, std::size_t bound, std::vector<uint8_t>& out) {
  const std::string name = text::FoldCase(coding);
  if (name == "gzip" || name == "x-gzip") return InflateBounded(in, http::InflateWrapper::kGzip, bound, out);
  if (name != "deflate") return CodingStatus::kNotDecoded;
  // "deflate" is zlib data (RFC 9110), but some servers send it bare.
  if (http::LooksLikeZlib(in)) {
    const CodingStatus zlib = InflateBounded(in, http::InflateWrapper::kZlib, bound, out);
    if (zlib != CodingStatus::kCorrupt) return zlib;
    if (InflateBounded(in, http::InflateWrapper::kRaw, bound, out) == CodingStatus::kDecoded) return CodingStatus::kDecoded;
    return zlib;
  }
  return InflateBounded(in, http::InflateWrapper::kRaw, bound, out);
}

DecodedBody Decode(std::vector<uint8_t>* owned, std::span<const uint8_t> body, std::string_view contentEncoding,
                   std::size_t bound) {
  DecodedBody result;
  result.bound = bound;
  const std::vector<std::string> codings = Codings(contentEncoding);
  if (codings.empty()) {
    result.bytes = owned != nullptr ? std::move(*owned) : std::vector<uint8_t>(body.begin(), body.end());
    return result;
  }
  // Applied first, undone last; each step is held once, the one before it freed.
  std::vector<uint8_t> current;
  std::span<const uint8_t> in = body;
  for (auto it = codings.rbegin(); it != codings.rend(); ++it) {
    std::vector<uint8_t> next;
    const CodingStatus status = Undo(*it, in, bound, next);
    if (status != CodingStatus::kDecoded) {
      result.status = status;
      result.coding = *it;
      return result;
    }
    if (owned != nullptr) owned->clear(), owned->shrink_to_fit();
    current = std::move(next);
    in = current;
  }
  result.bytes = std::move(current);
  return result;
}

}  // namespace

std::string DecodedBody::Fault() const {
  switch (status) {
    case CodingStatus::kDecoded:
      return {};
    case CodingStatus::kTruncated:
      return "the reply's " + coding + " coding is cut short";
    case CodingStatus::kCorrupt:
      return "the reply's " + coding + " coding is damaged";
    case CodingStatus::kTooLarge:
      return "the reply's " + coding + " coding decodes past " + std::to_string(bound) +
             " bytes: nothing of it is kept";
    case CodingStatus::kNotDecoded:
      return "the reply's coding " + coding + " is not one we decode";
  }
  return {};
}

DecodedBody DecodeContent(std::vector<uint8_t> body, std::string_view contentEncoding, std::size_t bound) {
  return Decode(&body, body, contentEncoding, bound);
}

DecodedBody DecodeContent(std::span<const uint8_t> body, std::string_view contentEncoding, std::size_t bound) {
  return Decode(nullptr, body, contentEncoding, bound);
}

bool IsCoded(std::string_view contentEncoding) { return !Codings(contentEncoding).empty(); }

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
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || text::FoldCase(Trimmed(line.substr(0, colon))) != wanted) continue;
    if (!list.empty()) list += ", ";
    list += Trimmed(line.substr(colon + 1));
  }
  return list;
}

std::string ContentEncoding(const http::Request& request) { return HeaderList(request, "Content-Encoding"); }

std::string ReplyText(const http::Request& request, const DecodedBody* given) {
  const std::string coding = ContentEncoding(request);
  if (!IsCoded(coding)) return request.ResponseText();
  DecodedBody own;
  if (given == nullptr) own = DecodeContent(std::span<const uint8_t>(request.ResponseBody()), coding);
  const DecodedBody& decoded = given != nullptr ? *given : own;
  if (!decoded.Ok()) {
    runtime::Log(runtime::NowText() + ":Url:" + request.Url() + ";" + decoded.Fault());
    return {};
  }
  std::string contentType;
  try {
    contentType = request.GetResponseHeader("Content-Type");
  } catch (const std::exception&) {
    // None given: the page's own meta tag, else UTF-8.
  }
  return http::ResponseTextOf(
      std::string_view(reinterpret_cast<const char*>(decoded.bytes.data()), decoded.bytes.size()), contentType);
}

}  // namespace brivo::modGZip
