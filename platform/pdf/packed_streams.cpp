#include "platform/pdf/packed_streams.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "platform/pdf/predictor_rows.h"

namespace pdf::detail {

namespace {

// A dictionary of either kind is a few hundred bytes; its object header is
// looked for no further back than this.
constexpr std::size_t kLongestDictionary = 4096;
constexpr std::string_view kStream = "stream";
constexpr std::string_view kEndStream = "endstream";

bool IsWhite(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool IsDelimiter(char c) {
  return IsWhite(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '/' || c == '%';
}

// Where the name (with its slash) stands whole in text, npos when absent.
std::size_t FindName(std::string_view text, std::string_view name) {
  for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    if (end == text.size() || IsDelimiter(text[end])) return at;
  }
  return std::string_view::npos;
}

// The integer after the name, if the name is there with one.
std::optional<int64_t> NumberAfter(std::string_view text, std::string_view name) {
  std::size_t at = FindName(text, name);
  if (at == std::string_view::npos) return std::nullopt;
  at += name.size();
  while (at < text.size() && IsWhite(text[at])) ++at;
  const bool negative = at < text.size() && text[at] == '-';
  if (negative || (at < text.size() && text[at] == '+')) ++at;
  int64_t value = 0;
  const std::size_t first = at;
  // Nine digits pass every bound here; more are kept at that.
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0; ++at) {
    if (value < 1'000'000'000) value = value * 10 + (text[at] - '0');
  }
  if (at == first) return std::nullopt;
  return negative ? -value : value;
}

PredictorParms Predictor(std::string_view dict) {
  PredictorParms parms;
  const std::pair<std::string_view, int64_t*> keys[] = {
      {"/Predictor", &parms.predictor},
      {"/Columns", &parms.columns},
      {"/Colors", &parms.colors},
      {"/BitsPerComponent", &parms.bitsPerComponent},
  };
  for (const auto& [key, field] : keys) {
    if (const auto value = NumberAfter(dict, key)) *field = *value;
  }
  return parms;
}

struct Header {
  std::string_view dict;  // empty: none
  std::string id;         // "5 0"; empty when not written as such
};

// The two numbers before "obj" at `at`, as "5 0".
std::string ObjectId(std::string_view text, std::size_t at) {
  std::size_t end = at;
  std::string parts[2];
  for (std::string& part : parts) {
    while (end > 0 && IsWhite(text[end - 1])) --end;
    std::size_t begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(text[begin - 1])) != 0) --begin;
    if (begin == end) return {};
    part = std::string(text.substr(begin, end - begin));
    end = begin;
  }
  return parts[1] + " " + parts[0];
}

// The dictionary that the "stream" keyword at `at` closes, none when the
// keyword closes none (a word in a content stream, "endstream"). It begins
// after `after`, the end of the keyword before: so every byte is looked at
// a bounded number of times, however densely a file repeats the keyword.
Header HeaderBefore(std::string_view text, std::size_t at, std::size_t after) {
  if (at >= 3 && text.substr(at - 3, 3) == "end") return {};
  std::size_t close = at;
  while (close > after && IsWhite(text[close - 1])) --close;
  if (close < after + 2 || text.substr(close - 2, 2) != ">>") return {};
  const std::size_t from = std::max(after, close - std::min(close, kLongestDictionary));
  const std::size_t found = text.substr(from, close - from).rfind("obj");
  if (found == std::string_view::npos) return {};
  const std::size_t keyword = from + found;
  return {text.substr(keyword + 3, close - (keyword + 3)), ObjectId(text, keyword)};
}

// Inflates data into a count; the fault once it passes a bound.
std::string InflatedFault(std::string_view data, DecodeBudget& budget) {
  z_stream zlib{};
  if (inflateInit_(&zlib, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK) return {};
  std::array<Bytef, 65536> scratch{};
  zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zlib.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), UINT32_MAX));
  uint64_t inflated = 0;
  std::string fault;
  for (;;) {
    zlib.next_out = scratch.data();
    zlib.avail_out = static_cast<uInt>(scratch.size());
    const int status = inflate(&zlib, Z_NO_FLUSH);
    const uint64_t made = scratch.size() - zlib.avail_out;
    if (!budget.Spend(inflated, made)) {
      fault = budget.Fault();
      break;
    }
    inflated += made;
    if (status != Z_OK || (zlib.avail_in == 0 && made == 0)) break;
  }
  inflateEnd(&zlib);
  return fault;
}

}  // namespace

std::string PackedStreamsFault(std::string_view bytes, uint64_t streamBound, DecodeBudget& budget) {
  std::size_t from = 0;
  for (std::size_t at = bytes.find(kStream); at != std::string_view::npos; at = bytes.find(kStream, from)) {
    const Header header = HeaderBefore(bytes, at, from);
    from = at + kStream.size();
    const std::string_view dict = header.dict;
    const bool xref = FindName(dict, "/XRef") != std::string_view::npos;
    if (!xref && FindName(dict, "/ObjStm") == std::string_view::npos) continue;
    budget.BoundStreams(streamBound, xref ? "a cross-reference stream" : "an object stream");
    if (std::string fault = PredictorFault(Predictor(dict), streamBound); !fault.empty()) return fault;
    if (FindName(dict, "/FlateDecode") == std::string_view::npos && FindName(dict, "/Fl") == std::string_view::npos) {
      continue;
    }
    std::size_t data = from;
    if (data < bytes.size() && bytes[data] == '\r') ++data;
    if (data < bytes.size() && bytes[data] == '\n') ++data;
    const std::size_t end = std::min(bytes.find(kEndStream, data), bytes.size());
    if (std::string fault = InflatedFault(bytes.substr(data, end - data), budget); !fault.empty()) {
      // Named by its number: qpdf has not read the file yet.
      return header.id.empty() ? fault : fault + " (object " + header.id + ")";
    }
    from = std::max(from, end);
  }
  return {};
}

}  // namespace pdf::detail
