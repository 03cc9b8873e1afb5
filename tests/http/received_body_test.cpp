// A reply's body as it arrives, piece by piece, through the response: every
// coding we decode in every spelling, lists of them, gzip of several
// members, and each way a body is refused (a coding we do not decode, cut,
// damaged, bytes after the end, past the bound as it came or decoded). The
// response then holds only the decoded body, or none and the fault.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/response.h"
#include "tests/support/fixture_http.h"
#include "tests/support/zip_bomb.h"

namespace {

using http::BodyFaultKind;
using testsupport::GzipBytes;
using testsupport::RawDeflateBytes;
using testsupport::ZlibBytes;

std::string Page() {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "row " + std::to_string(i) + " of the page\n";
  return text;
}

std::string Cut(const std::string& coded) { return coded.substr(0, coded.size() / 2); }

std::string Damaged(const std::string& coded) {
  std::string out = coded;
  for (std::size_t i = out.size() / 2; i < out.size() / 2 + 16; ++i) out[i] = static_cast<char>(out[i] ^ 0x55);
  return out;
}

struct Row {
  const char* name;
  std::vector<std::string> encodings;  // Content-Encoding lines
  std::string body;                    // as it goes on the wire
  std::optional<std::string> length;   // Content-Length, when one is said
  std::size_t bound;
  BodyFaultKind fault;
  std::string coding;  // the coding the fault names
};

// Feeds the reply in pieces of `piece` bytes as curl would; the response as
// the transfer leaves it, and whether it asked to stop before the end.
struct Fed {
  http::Response response;
  bool stoppedEarly = false;
};

Fed Feed(const Row& row, std::size_t piece) {
  Fed fed;
  http::Response& r = fed.response;
  r.SetBodyBound(row.bound);
  r.AddHeaderLine("HTTP/1.1 200 OK\r\n");
  for (const auto& e : row.encodings) r.AddHeaderLine("Content-Encoding: " + e + "\r\n");
  if (row.length) r.AddHeaderLine("Content-Length: " + *row.length + "\r\n");
  r.AddHeaderLine("\r\n");
  for (std::size_t at = 0; at < row.body.size(); at += piece) {
    if (!r.AddBody(row.body.data() + at, std::min(piece, row.body.size() - at))) {
      fed.stoppedEarly = at + piece < row.body.size();
      return fed;
    }
  }
  r.FinishBody();
  return fed;
}

// Members that decode to nothing: bytes on the wire and none out.
std::string EmptyMembers(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += GzipBytes("");
  return out;
}

constexpr std::size_t kBig = std::size_t{64} << 20;

std::vector<Row> Rows() {
  const std::string page = Page();
  const std::string gz = GzipBytes(page);
  const std::string half = page.substr(0, page.size() / 2);
  const std::string rest = page.substr(page.size() / 2);
  const std::string members = GzipBytes(half) + GzipBytes(rest);
  return {
      {"identity", {}, page, std::nullopt, kBig, BodyFaultKind::kNone, ""},
      {"identity named", {"Identity"}, page, std::to_string(page.size()), kBig, BodyFaultKind::kNone, ""},
      {"gzip", {"gzip"}, gz, std::nullopt, kBig, BodyFaultKind::kNone, ""},
      {"GZip", {"GZip"}, gz, std::nullopt, kBig, BodyFaultKind::kNone, ""},
      {"x-gzip", {"x-gzip"}, gz, std::nullopt, kBig, BodyFaultKind::kNone, ""},
      {"deflate zlib", {"deflate"}, ZlibBytes(page), std::nullopt, kBig, BodyFaultKind::kNone, ""},
      {"deflate raw", {"DEFLATE"}, RawDeflateBytes(page), std::nullopt, kBig, BodyFaultKind::kNone, ""},
      {"gzip, gzip", {"gzip, gzip"}, GzipBytes(gz), std::nullopt, kBig, BodyFaultKind::kNone, ""},
      {"gzip on two lines", {"gzip", "gzip"}, GzipBytes(gz), std::nullopt, kBig, BodyFaultKind::kNone, ""},
      {"deflate, gzip", {"deflate, gzip"}, GzipBytes(ZlibBytes(page)), std::nullopt, kBig, BodyFaultKind::kNone, ""},
      {"identity, gzip", {"identity, gzip"}, gz, std::nullopt, kBig, BodyFaultKind::kNone, ""},
      {"gzip of two members", {"gzip"}, members, std::nullopt, kBig, BodyFaultKind::kNone, ""},
      {"gzip of many members, one empty", {"gzip"},
       GzipBytes(page.substr(0, 10)) + GzipBytes("") + GzipBytes(page.substr(10, 5000)) + GzipBytes(page.substr(5010)),
       std::nullopt, kBig, BodyFaultKind::kNone, ""},
      {"exactly the bound", {"gzip"}, gz, std::nullopt, page.size(), BodyFaultKind::kNone, ""},
      // Refused.
      {"br", {"br"}, gz, std::nullopt, kBig, BodyFaultKind::kNotDecoded, "br"},
      {"zstd in a list", {"gzip, zstd"}, gz, std::nullopt, kBig, BodyFaultKind::kNotDecoded, "zstd"},
      {"an unknown name", {"x-snappy"}, gz, std::nullopt, kBig, BodyFaultKind::kNotDecoded, "x-snappy"},
      {"gzip cut", {"gzip"}, Cut(gz), std::nullopt, kBig, BodyFaultKind::kTruncated, "gzip"},
      {"gzip damaged", {"gzip"}, Damaged(gz), std::nullopt, kBig, BodyFaultKind::kCorrupt, "gzip"},
      {"gzip, then a cut member", {"gzip"}, GzipBytes(half) + Cut(GzipBytes(rest)), std::nullopt, kBig,
       BodyFaultKind::kTruncated, "gzip"},
      {"gzip, then bytes that are no member", {"gzip"}, gz + "<html>trailing</html>", std::nullopt, kBig,
       BodyFaultKind::kCorrupt, "gzip"},
      {"deflate, then bytes after its end", {"deflate"}, ZlibBytes(page) + "tail", std::nullopt, kBig,
       BodyFaultKind::kCorrupt, "deflate"},
      {"deflate raw cut", {"deflate"}, Cut(RawDeflateBytes(page)), std::nullopt, kBig, BodyFaultKind::kTruncated,
       "deflate"},
      {"inner gzip cut", {"gzip, gzip"}, GzipBytes(Cut(gz)), std::nullopt, kBig, BodyFaultKind::kTruncated, "gzip"},
      {"gzip decodes past the bound", {"gzip"}, gz, std::nullopt, page.size() - 1, BodyFaultKind::kTooLarge,
       "gzip"},
      {"members decode past the bound together", {"x-gzip"}, members, std::nullopt, page.size() - 1,
       BodyFaultKind::kTooLarge, "x-gzip"},
      {"identity past the bound as it comes", {}, page, std::nullopt, page.size() - 1, BodyFaultKind::kTooLarge, ""},
      {"identity past the bound by its length", {}, page, std::to_string(page.size()), page.size() - 1,
       BodyFaultKind::kTooLarge, ""},
      {"a length far past the bound", {"gzip"}, gz, "99999999999999999999", kBig, BodyFaultKind::kTooLarge, ""},
      {"coded bytes past the bound as they come", {"gzip"}, EmptyMembers(4000) + gz, std::nullopt, page.size(),
       BodyFaultKind::kTooLarge, ""},
  };
}

TEST(ReceivedBody, EveryCodingAndEveryRefusalInPiecesOfEverySize) {
  const std::string page = Page();
  for (const Row& row : Rows()) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{16384}, row.body.size() + 1}) {
      if (piece == 1 && row.body.size() > 200000) continue;
      SCOPED_TRACE(std::string(row.name) + ", pieces of " + std::to_string(piece));
      const Fed fed = Feed(row, piece);
      const http::Response& r = fed.response;
      EXPECT_EQ(r.Fault().kind, row.fault);
      if (row.fault == BodyFaultKind::kNone) {
        EXPECT_EQ(std::string(r.Body().begin(), r.Body().end()), page);
        continue;
      }
      EXPECT_TRUE(r.Body().empty());  // nothing of a refused body is held
      EXPECT_EQ(r.Fault().coding, row.coding);
      EXPECT_EQ(r.Status(), 200);
      if (row.fault == BodyFaultKind::kTooLarge) {
        EXPECT_EQ(r.Fault().bound, row.bound);
      }
    }
  }
}

TEST(ReceivedBody, RefusedByItsLengthOrItsCodingBeforeAByteIsKept) {
  for (const Row& row : Rows()) {
    const bool atOnce = row.fault == BodyFaultKind::kNotDecoded ||
                        (row.fault == BodyFaultKind::kTooLarge && row.length.has_value());
    if (!atOnce) continue;
    SCOPED_TRACE(row.name);
    http::Response r;
    r.SetBodyBound(row.bound);
    r.AddHeaderLine("HTTP/1.1 200 OK\r\n");
    for (const auto& e : row.encodings) r.AddHeaderLine("Content-Encoding: " + e + "\r\n");
    if (row.length) r.AddHeaderLine("Content-Length: " + *row.length + "\r\n");
    EXPECT_FALSE(r.AddBody(row.body.data(), 1));
    EXPECT_EQ(r.Fault().kind, row.fault);
  }
}

TEST(ReceivedBody, ABombStopsAtTheBoundHoldingOnlyItsCodedBytes) {
  const std::string bomb = testsupport::GzipOfZeros(64);
  Row row{"bomb", {"gzip"}, bomb, std::nullopt, std::size_t{16} << 20, BodyFaultKind::kTooLarge, "gzip"};
  http::Response r;
  r.SetBodyBound(row.bound);
  r.AddHeaderLine("HTTP/1.1 200 OK\r\n");
  r.AddHeaderLine("Content-Encoding: gzip\r\n");
  std::size_t fed = 0;
  while (fed < bomb.size() && r.AddBody(bomb.data() + fed, std::min<std::size_t>(16384, bomb.size() - fed))) {
    fed += 16384;
    EXPECT_LE(r.HeldBytes(), bomb.size() + 16384);  // the coded bytes, never the zeros
  }
  EXPECT_LT(fed, bomb.size());  // stopped while it came
  EXPECT_EQ(r.Fault().kind, BodyFaultKind::kTooLarge);
}

TEST(ReceivedBody, ANewStatusLineStartsAFreshBodyWithTheSameBound) {
  http::Response r;
  r.SetBodyBound(10);
  r.AddHeaderLine("HTTP/1.1 200 OK\r\n");
  r.AddHeaderLine("Content-Encoding: br\r\n");
  EXPECT_FALSE(r.AddBody("x", 1));
  r.AddHeaderLine("HTTP/1.1 200 OK\r\n");
  EXPECT_FALSE(r.Fault());
  EXPECT_TRUE(r.AddBody("0123456789", 10));
  EXPECT_FALSE(r.AddBody("a", 1));
  EXPECT_EQ(r.Fault().bound, 10u);
}

}  // namespace
