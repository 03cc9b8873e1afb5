// Every content coding a reply may carry, over the loopback server, through
// the page fetch and the file fetch: each spelling of each coding we decode,
// each we do not, and each way a coding fails (cut, damaged, past its bound).

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/runtime/content_coding.h"
#include "engine/runtime/fetch.h"
#include "engine/runtime/login.h"
#include "engine/runtime/response_status.h"
#include "platform/http/request.h"
#include "tests/engine_io/runtime_fixture.h"
#include "tests/support/zip_bomb.h"

namespace {

using testsupport::Match;
using testsupport::Reply;

const std::string kPage = "<p id=\"t\">" + std::string(3000, 'c') + "\xE4\xB8\xAD</p>";

std::string Cut(const std::string& coded) { return coded.substr(0, coded.size() / 2); }

// The coded stream with a byte in its middle changed: its checksum fails.
std::string Damaged(const std::string& coded) {
  std::string out = coded;
  out[out.size() / 2] = static_cast<char>(out[out.size() / 2] ^ 0x55);
  return out;
}

// Bytes this process has handed to write() so far.
long long BytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "wchar:") return value;
  }
  return -1;
}

struct Coded {
  std::string name;
  std::vector<std::string> headers;  // Content-Encoding lines, in order
  std::string body;
};

// Every spelling of every coding we decode.
std::vector<Coded> DecodedCodings() {
  using testsupport::GzipBytes;
  using testsupport::RawDeflateBytes;
  using testsupport::ZlibBytes;
  return {
      {"none", {}, kPage},
      {"identity", {"identity"}, kPage},
      {"IDENTITY", {"IDENTITY"}, kPage},
      {"gzip", {"gzip"}, GzipBytes(kPage)},
      {"GZIP", {"GZIP"}, GzipBytes(kPage)},
      {"Gzip", {"Gzip"}, GzipBytes(kPage)},
      {"x-gzip", {"x-gzip"}, GzipBytes(kPage)},
      {"X-GZip", {"X-GZip"}, GzipBytes(kPage)},
      {"deflate zlib", {"deflate"}, ZlibBytes(kPage)},
      {"DEFLATE zlib", {"DEFLATE"}, ZlibBytes(kPage)},
      {"deflate raw", {"deflate"}, RawDeflateBytes(kPage)},
      {"Deflate raw", {"Deflate"}, RawDeflateBytes(kPage)},
      {"gzip, gzip", {"gzip, gzip"}, GzipBytes(GzipBytes(kPage))},
      {"gzip twice as two lines", {"gzip", "gzip"}, GzipBytes(GzipBytes(kPage))},
      {"deflate then gzip", {"deflate, gzip"}, GzipBytes(ZlibBytes(kPage))},
      {"gzip then raw deflate", {"gzip,deflate"}, RawDeflateBytes(GzipBytes(kPage))},
      {"identity, gzip", {" identity , gzip "}, GzipBytes(kPage)},
      {"gzip of several members", {"gzip"},
       GzipBytes(kPage.substr(0, 1000)) + GzipBytes(kPage.substr(1000, 5)) + GzipBytes(kPage.substr(1005))},
      {"x-gzip of several members", {"x-gzip"}, GzipBytes(kPage.substr(0, 7)) + GzipBytes(kPage.substr(7))},
  };
}

// Codings we never ask for and do not decode; the name is the one at fault.
std::vector<Coded> UndecodedCodings() {
  const std::string gz = testsupport::GzipBytes(kPage);
  return {
      {"br", {"br"}, gz},
      {"zstd", {"zstd"}, gz},
      {"compress", {"compress"}, gz},
      {"x-compress", {"x-compress"}, gz},
      {"x-snappy-framed", {"x-snappy-framed"}, gz},  // a name nobody knows
      {"br", {"gzip, br"}, gz},  // br applied last, so undone first
  };
}

// Codings that fail: a damaged transfer is sent again, as a transport
// failure is (four sends); an answer past its bound is not.
struct Failing {
  std::string name;
  std::string header;
  std::string body;
  std::size_t sends;
  std::string words;
};

std::vector<Failing> FailingCodings() {
  using testsupport::GzipBytes;
  using testsupport::RawDeflateBytes;
  using testsupport::ZlibBytes;
  return {
      {"gzip cut", "gzip", Cut(GzipBytes(kPage)), 4, "gzip coding is cut short"},
      {"x-gzip cut", "X-GZIP", Cut(GzipBytes(kPage)), 4, "X-GZIP coding is cut short"},
      {"gzip damaged", "gzip", Damaged(GzipBytes(kPage)), 4, "gzip coding is damaged"},
      {"gzip not gzip", "gzip", "this is no gzip at all", 4, "gzip coding is damaged"},
      {"deflate zlib cut", "deflate", Cut(ZlibBytes(kPage)), 4, "deflate coding is cut short"},
      {"deflate zlib damaged", "deflate", Damaged(ZlibBytes(kPage)), 4, "deflate coding is damaged"},
      {"deflate raw cut", "deflate", Cut(RawDeflateBytes(kPage)), 4, "deflate coding is cut short"},
      {"gzip, gzip inner cut", "gzip, gzip", GzipBytes(Cut(GzipBytes(kPage))), 4, "gzip coding is cut short"},
      {"gzip, then bytes that are no member", "gzip", GzipBytes(kPage) + "\n\n", 4, "gzip coding is damaged"},
      {"gzip members, the last one cut", "gzip", GzipBytes(kPage.substr(0, 100)) + Cut(GzipBytes(kPage.substr(100))),
       4, "gzip coding is cut short"},
      {"gzip past the bound", "gzip", testsupport::GzipOfZeros(257), 1, "decodes past 268435456 bytes"},
  };
}

Reply CodedReply(const std::string& body, const std::vector<std::string>& headers) {
  Reply reply = Reply::Ok(body, "text/html; charset=utf-8");
  for (const auto& h : headers) reply.Header("Content-Encoding", h);
  return reply;
}

class ContentCodingTest : public runtimetest::RuntimeTest {
 protected:
  std::string File(const std::string& name) const { return dir / name; }
  bool Exists(const std::string& path) const { return std::ifstream(path).good(); }
};

TEST_F(ContentCodingTest, FilesAreWrittenDecodedInEveryCodingWeAskFor) {
  for (const auto& c : DecodedCodings()) {
    SCOPED_TRACE(c.name);
    testsupport::FixtureServer site;
    site.On(Match{"GET", "/doc"}, CodedReply(c.body, c.headers));
    const std::string file = File("doc.bin");
    ASSERT_TRUE(brivo::modCommon::GetPageData(brivo::wtDownDoc, site.Url("/doc"), file, "GET", "", nullptr, nullptr));
    EXPECT_EQ(testsupport::ReadFileBytes(file), kPage);
    EXPECT_EQ(site.RequestCount(), 1u);
    EXPECT_EQ(ErrInfo(), "");
  }
}

TEST_F(ContentCodingTest, PagesAreReadDecodedInEveryCodingWeAskFor) {
  for (const auto& c : DecodedCodings()) {
    SCOPED_TRACE(c.name);
    testsupport::FixtureServer site;
    site.On(Match{"GET", "/p"}, CodedReply(c.body, c.headers));
    ASSERT_TRUE(brivo::modCommon::GetHtmlPage(site.Url("/p"), "GET", "", "", true, nullptr, false));
    const auto p = state().g_HtmlDoc->GetElementById("t");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->InnerText(), std::string(3000, 'c') + "\xE4\xB8\xAD");
    // Without loading, the text a site reads from the reply is the same.
    EXPECT_EQ(brivo::modGZip::ReplyText(*state().g_Http), kPage);
    EXPECT_EQ(site.RequestCount(), 1u);
  }
}

TEST_F(ContentCodingTest, ACodingWeDoNotDecodeIsNamedAndNotAskedAgain) {
  for (const auto& c : UndecodedCodings()) {
    SCOPED_TRACE(c.headers.front());
    testsupport::FixtureServer site;
    site.On(Match{"GET", "/doc"}, CodedReply(c.body, c.headers));
    state().g_CaseInfo->SetErrInfo("");
    const std::string file = File("undecoded.bin");
    EXPECT_FALSE(
        brivo::modCommon::GetPageData(brivo::wtDownDoc, site.Url("/doc"), file, "GET", "", nullptr, nullptr));
    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(site.RequestCount(), 1u);
    const std::string named = "coding " + c.name + " is not one we decode";
    EXPECT_NE(ErrInfo().find(named), std::string::npos) << ErrInfo();
    EXPECT_NE(Log().find(named), std::string::npos);
    // A page in it is no page either: named, not sent again.
    EXPECT_FALSE(brivo::modCommon::GetHtmlPage(site.Url("/doc"), "GET", "", "", true, nullptr, false));
    EXPECT_EQ(site.RequestCount(), 2u);
  }
}

TEST_F(ContentCodingTest, EachFailingCodingIsNamedAndRetriedOnlyWhenTheTransferWasDamaged) {
  for (const auto& c : FailingCodings()) {
    SCOPED_TRACE(c.name);
    testsupport::FixtureServer site;
    site.On(Match{"GET", "/doc"}, CodedReply(c.body, {c.header}));
    state().g_CaseInfo->SetErrInfo("");
    const std::string file = File("failing.pdf");
    const long long before = BytesWritten();
    EXPECT_FALSE(
        brivo::modCommon::GetPageData(brivo::wtDownDoc, site.Url("/doc"), file, "GET", "", nullptr, nullptr));
    // Nothing of the reply was written: the log lines are all.
    EXPECT_LT(BytesWritten() - before, 64 * 1024);
    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(site.RequestCount(), c.sends);
    EXPECT_NE(ErrInfo().find(c.words), std::string::npos) << ErrInfo();
    EXPECT_NE(Log().find(c.words), std::string::npos);

    // The page fetch judges the coding alike.
    site.ClearRequests();
    EXPECT_FALSE(brivo::modCommon::GetHtmlPage(site.Url("/doc"), "GET", "", "", true, nullptr, false));
    EXPECT_EQ(site.RequestCount(), c.sends);
  }
}

TEST_F(ContentCodingTest, AGigabyteBombIsStoppedAtTheBoundWrittenNowhereAndNotFetchedAgain) {
  testsupport::FixtureServer site;
  const std::string bomb = testsupport::GzipOfZeros(1024);
  ASSERT_LT(bomb.size(), 2u << 20);
  site.On(Match{"GET", "/doc"}, CodedReply(bomb, {"gzip"}));
  const std::string file = File("000001.pdf");
  const long long before = BytesWritten();
  EXPECT_FALSE(brivo::modCommon::GetPageData(brivo::wtDownDoc, site.Url("/doc"), file, "GET", "", nullptr, nullptr));
  EXPECT_LT(BytesWritten() - before, 64 * 1024);
  EXPECT_FALSE(Exists(file));
  EXPECT_EQ(site.RequestCount(), 1u);
  EXPECT_NE(ErrInfo().find("gzip coding decodes past 268435456 bytes: nothing of it is kept"), std::string::npos)
      << ErrInfo();
  // The same case asks for the same answer no more; another case does.
  EXPECT_FALSE(brivo::modCommon::GetPageData(brivo::wtDownDoc, site.Url("/doc"), file, "GET", "", nullptr, nullptr));
  EXPECT_EQ(site.RequestCount(), 1u);
  state().g_strQueryOrIPID = "case-2";
  EXPECT_FALSE(brivo::modCommon::GetPageData(brivo::wtDownDoc, site.Url("/doc"), file, "GET", "", nullptr, nullptr));
  EXPECT_EQ(site.RequestCount(), 2u);
}

// A reply that says a length past the bound: refused before its body is
// read, named, not asked again in that case.
TEST_F(ContentCodingTest, AnIdentityReplyPastTheBoundIsRefusedFromItsLength) {
  testsupport::FixtureServer site;
  // 400 MiB said, a few bytes sent: a reply read on would end as a cut transfer.
  site.On(Match{"GET", "/doc"}, Reply::Raw("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\n"
                                           "Content-Length: 419430400\r\n\r\n%PDF-1.4 ..."));
  const std::string file = File("000001.pdf");
  EXPECT_FALSE(brivo::modCommon::GetPageData(brivo::wtDownDoc, site.Url("/doc"), file, "GET", "", nullptr, nullptr));
  EXPECT_FALSE(Exists(file));
  EXPECT_EQ(site.RequestCount(), 1u);
  const std::string named = "the reply's body is larger than 268435456 bytes: nothing of it is kept";
  EXPECT_NE(ErrInfo().find(named), std::string::npos) << ErrInfo();
  EXPECT_FALSE(brivo::modCommon::GetPageData(brivo::wtDownDoc, site.Url("/doc"), file, "GET", "", nullptr, nullptr));
  EXPECT_EQ(site.RequestCount(), 1u);
  // A page is judged alike, and the reply's status line names the fault.
  EXPECT_FALSE(brivo::modCommon::GetHtmlPage(site.Url("/doc"), "GET", "", "", true, nullptr, false));
  EXPECT_EQ(site.RequestCount(), 2u);
  EXPECT_EQ(brivo::modCommon::LastResponseStatus(), "Status:200;statusText:OK;" + named);
}

// A reply without a length, past the bound while it is read: stopped there,
// nothing written, named, not asked again.
TEST_F(ContentCodingTest, AnIdentityReplyPastTheBoundIsStoppedWhileItIsRead) {
  testsupport::FixtureServer site;
  const std::string body(3u << 20, 'p');
  site.On(Match{"GET", "/doc"}, Reply::Raw("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\n"
                                           "Connection: close\r\n\r\n" + body));
  site.On(Match{"GET", "/small"}, Reply::Ok(std::string(1u << 20, 's'), "application/pdf"));
  brivo::modCommon::EnsureHttpSession();
  state().g_Http->SetBodyBound(std::size_t{2} << 20);
  const std::string file = File("000001.pdf");
  const long long before = BytesWritten();
  EXPECT_FALSE(brivo::modCommon::GetPageData(brivo::wtDownDoc, site.Url("/doc"), file, "GET", "", nullptr, nullptr));
  EXPECT_LT(BytesWritten() - before, 64 * 1024);
  EXPECT_FALSE(Exists(file));
  EXPECT_EQ(site.RequestCount(), 1u);
  EXPECT_NE(ErrInfo().find("the reply's body is larger than 2097152 bytes: nothing of it is kept"), std::string::npos)
      << ErrInfo();
  EXPECT_FALSE(brivo::modCommon::GetPageData(brivo::wtDownDoc, site.Url("/doc"), file, "GET", "", nullptr, nullptr));
  EXPECT_EQ(site.RequestCount(), 1u);
  // One within the bound is taken whole.
  EXPECT_TRUE(brivo::modCommon::GetPageData(brivo::wtDownDoc, site.Url("/small"), file, "GET", "", nullptr, nullptr));
  EXPECT_EQ(testsupport::ReadFileBytes(file).size(), 1u << 20);
}

// Every reader of the reply sees the decoded bytes: the status line of a
// page whose coding failed names the fault, the text and the body are the
// decoded ones.
TEST_F(ContentCodingTest, ACasePageWhoseCodingFailsNamesTheFaultBesideItsStatus) {
  for (const auto& c : FailingCodings()) {
    SCOPED_TRACE(c.name);
    testsupport::FixtureServer site;
    site.On(Match{"GET", "/case"}, CodedReply(c.body, {c.header}));
    EXPECT_FALSE(brivo::modCommon::GetHtmlPage(site.Url("/case"), "GET", "", "", false, nullptr, false));
    const std::string status = brivo::modCommon::LastResponseStatus();
    EXPECT_TRUE(status.starts_with("Status:200;statusText:OK;the reply's ")) << status;
    EXPECT_NE(status.find(c.words), std::string::npos) << status;
    EXPECT_TRUE(state().g_Http->ResponseBody().empty());
    EXPECT_EQ(state().g_Http->ResponseText(), "");
  }
  testsupport::FixtureServer site;
  site.On(Match{"GET", "/case"}, CodedReply(testsupport::GzipBytes(kPage), {"gzip"}));
  ASSERT_TRUE(brivo::modCommon::GetHtmlPage(site.Url("/case"), "GET", "", "", false, nullptr, false));
  EXPECT_EQ(brivo::modCommon::LastResponseStatus(), "Status:200;statusText:OK");
  EXPECT_EQ(std::string(state().g_Http->ResponseBody().begin(), state().g_Http->ResponseBody().end()), kPage);
  EXPECT_EQ(state().g_Http->ResponseText(), kPage);
}

TEST(ContentCodingDecoder, StopsExactlyAtTheBound) {
  const std::string text(10000, 'b');
  const std::string gz = testsupport::GzipBytes(text);
  const std::vector<uint8_t> body(gz.begin(), gz.end());
  EXPECT_TRUE(brivo::modGZip::DecodeContent(std::span<const uint8_t>(body), "gzip", text.size()).Ok());
  const auto past = brivo::modGZip::DecodeContent(std::span<const uint8_t>(body), "gzip", text.size() - 1);
  EXPECT_EQ(past.status, brivo::modGZip::CodingStatus::kTooLarge);
  EXPECT_TRUE(past.bytes.empty());
}

}  // namespace
