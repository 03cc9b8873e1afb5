/*
 * Fetches pages and documents from a loopback server and checks both sides of the exchange: the
 * requests the server recorded, and what the fetch left in the thread's adapter state, in a file
 * or in the error text. A test registers its replies first, sets the site number where the
 * behaviour depends on it, and then calls GetHtmlPage or GetPageData. The request object in g_Http
 * lives on between calls and carries cookies with it, so tests that need a clean start reset it.
 * Pauses are measured on the fake clock.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/runtime/fetch.h"
#include "engine/runtime/gzip.h"
#include "engine/runtime/session.h"
#include "tests/engine_io/runtime_fixture.h"

namespace {

using testsupport::Match;
using testsupport::Reply;

class SessionHttpTest : public runtimetest::RuntimeTest {
 protected:
  // Returns the last request that reached the server, or an empty record if none did. The result
  // of the fetch itself is ignored, so the caller must have registered a reply for /p and judges
  // by the recorded headers alone.
  testsupport::RecordedRequest FetchOnce(const std::string& method, const std::string& body,
                                         const std::string& cookieName, const com::Dictionary* headers) {
    server.ClearRequests();
    brivo::modCommon::GetHtmlPage(server.Url("/p"), method, body, cookieName, false, headers, false);
    const auto requests = server.Requests();
    return requests.empty() ? testsupport::RecordedRequest{} : requests.back();
  }
};

// The name is searched for as plain text, so JSESSIONID is also found inside XJSESSIONID. The
// order of the rows matters too: the last one follows a row that left "zz" as the session ID, and
// so shows that a missing cookie empties it instead of keeping the old value.
TEST_F(SessionHttpTest, CookieValueIsTheTextBeforeTheSemicolon) {
  struct Case {
    std::string setCookie;
    std::string name;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"JSESSIONID=ab12; Path=/", "JSESSIONID", "ab12"},
      {"JSESSIONID=ab12", "JSESSIONID", ""},  // the value must be followed by ";"
      {"XJSESSIONID=zz; Path=/", "JSESSIONID", "zz"},
      {"other=1; Path=/", "JSESSIONID", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setCookie);
    testsupport::FixtureServer site;
    site.On(Match{"GET", "/p"}, Reply::Ok("page").SetCookie(c.setCookie));
    ASSERT_TRUE(brivo::modCommon::GetHtmlPage(site.Url("/p"), "GET", "", c.name, false, nullptr, false));
    EXPECT_EQ(brivo::modCommon::GetCookieValue(c.name), c.expected);
    EXPECT_EQ(state().g_strSessionID, c.expected);
  }
}

TEST_F(SessionHttpTest, AnEmptyPageStillGivesItsCookie) {
  server.On(Match{"GET", "/p"}, Reply::Ok("").SetCookie("SID=s1; Path=/"));
  EXPECT_FALSE(brivo::modCommon::GetHtmlPage(server.Url("/p"), "GET", "", "SID", false, nullptr, false));
  // An empty body counts as a failure and is asked for again: one request and three repeats. The
  // cookie is taken all the same.
  EXPECT_EQ(server.RequestCount(), 4u);
  EXPECT_EQ(state().g_strSessionID, "s1");
}

TEST_F(SessionHttpTest, TheSessionSendsBackItsCookiesUntilDropped) {
  server.On(Match{"GET", "/login"}, Reply::Ok("in").SetCookie("JSESSIONID=j1; Path=/"));
  server.On(Match{"GET", "/p"}, Reply::Ok("page"));
  // No cookie name is passed, so the cookie sent with the next request comes from the request
  // object's own store and not from a session ID picked out by name.
  ASSERT_TRUE(brivo::modCommon::GetHtmlPage(server.Url("/login"), "GET", "", "", false, nullptr, false));
  ASSERT_TRUE(brivo::modCommon::GetHtmlPage(server.Url("/p"), "GET", "", "", false, nullptr, false));
  EXPECT_NE(server.Requests().back().Header("Cookie").find("JSESSIONID=j1"), std::string::npos);
  state().g_Http.reset();  // a new session
  ASSERT_TRUE(brivo::modCommon::GetHtmlPage(server.Url("/p"), "GET", "", "", false, nullptr, false));
  EXPECT_EQ(server.Requests().back().Header("Cookie"), "");
}

TEST_F(SessionHttpTest, SiteCookies) {
  server.On(Match{"", "/p"}, Reply::Ok("page"));
  struct Case {
    int32_t site;
    std::string cookie;
  };
  const std::vector<Case> cases = {
      {50, "lang=en"},
      {80, "hasAccepted=true"},
      {70, "NKP_CONFIG=G1111111111111111111111S110001000000000000"},
      {2, "PSEJSSHP=hxkh8780"},
      {1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site);
    state().g_lngSite = c.site;
    // A new session for each site, so that a cookie sent for the row before cannot appear in this
    // one's header.
    state().g_Http.reset();
    EXPECT_EQ(FetchOnce("GET", "", "", nullptr).Header("Cookie"), c.cookie);
  }
  // Guards the long literal against a slip in typing: its value must have 42 characters, which
  // makes 53 with the 11 of the name and equals sign. The index 2 is the row for site 70, so the
  // rows cannot be reordered without changing it.
  EXPECT_EQ(cases[2].cookie.size(), std::string("NKP_CONFIG=").size() + 42);
  // GetPageData sends no site cookie.
  state().g_lngSite = 50;
  // Site 50 gets lang=en from GetHtmlPage, so with a new session an empty Cookie header shows that
  // this difference lies in GetPageData.
  state().g_Http.reset();
  server.ClearRequests();
  ASSERT_TRUE(brivo::modCommon::GetPageData(brivo::wtDownDoc, server.Url("/p"), dir / "x.bin", "GET", "", nullptr,
                                            nullptr));
  EXPECT_EQ(server.Requests().back().Header("Cookie"), "");
}

TEST_F(SessionHttpTest, ContentTypeAndCookieRequestHeaders) {
  // The empty method lets one rule answer GET and POST alike.
  server.On(Match{"", "/p"}, Reply::Ok("page"));
  auto headers = com::Dictionary::Create();
  headers->Add(com::Variant("Content-Type"), com::Variant("application/json"));
  headers->Add(com::Variant("X-Token-Name"), com::Variant("t"));

  auto r = FetchOnce("POST", "a=1", "", nullptr);
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r.body, "a=1");
  EXPECT_EQ(r.HeaderCount("Set-Cookie"), 0u);

  // Passing a cookie name adds a Set-Cookie request header with the literal value "string"; the
  // fetch before passed none and sent no such header. The caller's Content-Type takes the place of
  // the form type, hence a count of one and not two.
  r = FetchOnce("POST", "{}", "JSESSIONID", headers.get());
  EXPECT_EQ(r.HeaderCount("Content-Type"), 1u);
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  EXPECT_EQ(r.Header("Set-Cookie"), "string");
  EXPECT_EQ(r.Header("X-Token-Name"), "t");

  r = FetchOnce("post", "a=1", "", nullptr);
  EXPECT_NE(r.Header("Content-Type"), "application/x-www-form-urlencoded") << "only POST in capitals gets the form type";

  // GetPageData sets the form type first; the caller's header then replaces it.
  server.ClearRequests();
  ASSERT_TRUE(brivo::modCommon::GetPageData(brivo::wtDownDoc, server.Url("/p"), dir / "x.bin", "POST", "{}",
                                            headers.get(), nullptr));
  EXPECT_EQ(server.Requests().back().HeaderCount("Content-Type"), 1u);
  EXPECT_EQ(server.Requests().back().Header("Content-Type"), "application/json");
}

TEST_F(SessionHttpTest, HeaderValuesFromPagesCannotStartAnotherHeader) {
  server.On(Match{"GET", "/p"}, Reply::Ok("page"));
  auto headers = com::Dictionary::Create();
  headers->Add(com::Variant("Referer"), com::Variant("http://a/\r\nX-Evil: 1"));
  // A line break inside a value makes the whole fetch fail; the value is not shortened and sent.
  // The loop below also holds if no request went out at all.
  EXPECT_FALSE(brivo::modCommon::GetHtmlPage(server.Url("/p"), "GET", "", "", false, headers.get(), false));
  for (const auto& r : server.Requests()) EXPECT_EQ(r.HeaderCount("X-Evil"), 0u);
}

TEST_F(SessionHttpTest, OnlyHttpAndHttpsAreFetched) {
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(brivo::modCommon::GetHtmlPage(url, "GET", "", "", false, nullptr, false));
  }
}

TEST_F(SessionHttpTest, GzipPagesAreDecodedIntoTheDocument) {
  for (size_t size : {100u, 4096u, 20000u}) {
    SCOPED_TRACE(size);
    // The three-byte character comes last in the text, so a decoder that drops the final bytes is
    // noticed. The markup and this character add 17 bytes, so size 4096 gives a page of 4113
    // bytes.
    const std::string text = "<p id=\"t\">" + std::string(size, 'g') + "\xE4\xB8\xAD</p>";
    testsupport::FixtureServer site;
    site.On(Match{"GET", "/p"}, Reply::Ok(text).Gzip());
    // The fifth argument decides whether the page is loaded into g_HtmlDoc; the second fetch
    // passes false and reads the reply from the request object instead.
    ASSERT_TRUE(brivo::modCommon::GetHtmlPage(site.Url("/p"), "GET", "", "", true, nullptr, false));
    ASSERT_TRUE(state().g_HtmlDoc.has_value());
    const auto p = state().g_HtmlDoc->GetElementById("t");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->InnerText(), std::string(size, 'g') + "\xE4\xB8\xAD");
    // Without loading, the caller finds the body decoded too: no reader sees the coded bytes.
    ASSERT_TRUE(brivo::modCommon::GetHtmlPage(site.Url("/p"), "GET", "", "", false, nullptr, false));
    EXPECT_EQ(std::string(state().g_Http->ResponseBody().begin(), state().g_Http->ResponseBody().end()), text);
    EXPECT_EQ(state().g_Http->ResponseText(), text);
    // Files are written decoded.
    const std::string file = dir / "g.bin";
    ASSERT_TRUE(brivo::modCommon::GetPageData(brivo::wtDownDoc, site.Url("/p"), file, "GET", "", nullptr, nullptr));
    EXPECT_EQ(testsupport::ReadFileBytes(file), text);
  }
}

TEST_F(SessionHttpTest, DecompressGZipModes) {
  // 8002 bytes in all, with a two-byte character between the two runs. Both mode values must give
  // the same result.
  const std::string data = std::string(5000, 'a') + "\xC3\xA9" + std::string(3000, 'b');
  const std::string gz = testsupport::GzipBytes(data);
  const std::vector<uint8_t> bytes(gz.begin(), gz.end());
  EXPECT_EQ(brivo::modGZip::DecompressGZip(bytes, 1), data);
  EXPECT_EQ(brivo::modGZip::DecompressGZip(bytes, 0), data);
  const std::string small = testsupport::GzipBytes("short");
  EXPECT_EQ(brivo::modGZip::DecompressGZip(std::vector<uint8_t>(small.begin(), small.end()), 1), "short");
  // A damaged stream keeps what was decoded before the damage.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
  const std::string partial = brivo::modGZip::DecompressGZip(cut, 1);
  EXPECT_LT(partial.size(), data.size());
  EXPECT_EQ(partial, data.substr(0, partial.size()));
  EXPECT_EQ(brivo::modGZip::DecompressGZip(std::vector<uint8_t>{'n', 'o', 't', 'g', 'z'}, 1), "");
}

TEST_F(SessionHttpTest, ACorruptGzipFileIsNotWritten) {
  // The header promises gzip but the body is plain text, so decoding fails on every try.
  server.On(Match{"GET", "/p"},
            Reply::Ok("this is not gzip at all", "application/pdf").Header("Content-Encoding", "gzip"));
  EXPECT_FALSE(brivo::modCommon::GetPageData(brivo::wtDownDoc, server.Url("/p"), dir / "c.pdf", "GET", "", nullptr,
                                             nullptr));
  // A damaged coding is a damaged transfer: sent again, then named.
  EXPECT_EQ(server.RequestCount(), 4u);
  // Four failed tries leave a single line in the error text, not one for each.
  EXPECT_EQ(ErrInfo(), "[doc]:Url:" + server.Url("/p") + ";the reply's gzip coding is damaged\r\n");
}

// A document's reply, however it comes, is written whole and right, and
// the request object holds it no more once it is in its file.
TEST_F(SessionHttpTest, ADocumentsReplyIsWrittenWholeAndHeldNoMore) {
  std::string document(300000, '\0');
  // The second term keeps the bytes from repeating every 256 positions, so a block that is lost,
  // doubled or moved changes the content. Position 0 holds 0, and position 512 holds 1, where the
  // first term alone would give 0 again.
  for (std::size_t i = 0; i < document.size(); ++i) document[i] = static_cast<char>((i * 7 + i / 509) & 0xFF);
  // Builds a raw chunked reply by hand, so that a Content-Length can stand beside the chunked
  // coding. The line passed in must end with its own line break, or be empty. The document goes
  // out in six chunks of 50000 bytes, each headed by its size in hexadecimal, c350, and a chunk of
  // size 0 ends it.
  const auto chunked = [&](const std::string& lengthLine) {
    std::string raw = "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nTransfer-Encoding: chunked\r\n" +
                      lengthLine + "Connection: close\r\n\r\n";
    for (std::size_t at = 0; at < document.size(); at += 50000) {
      const std::string part = document.substr(at, 50000);
      char size[16];
      std::snprintf(size, sizeof size, "%zx", part.size());
      raw += std::string(size) + "\r\n" + part + "\r\n";
    }
    return Reply::Raw(raw + "0\r\n\r\n");
  };
  struct Case {
    const char* name;
    Reply reply;
  };
  // With chunked coding the chunks alone decide where the body ends. Obeying the length of 10
  // would cut the document short, and obeying the huge one would mean waiting for bytes that never
  // come.
  const std::vector<Case> cases = {
      {"with its length", Reply::Ok(document, "application/pdf")},
      {"gzip-encoded", Reply::Ok(document, "application/pdf").Gzip()},
      {"chunked, a length of terabytes beside it", chunked("Content-Length: 99999999999999\r\n")},
      {"chunked, a length too short beside it", chunked("Content-Length: 10\r\n")},
      {"chunked without a length", chunked("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FixtureServer site;
    site.On(Match{"GET", "/doc"}, c.reply);
    const std::string file = dir / "doc.pdf";
    ASSERT_TRUE(brivo::modCommon::GetPageData(brivo::wtDownDoc, site.Url("/doc"), file, "GET", "", nullptr, nullptr))
        << ErrInfo();
    EXPECT_EQ(testsupport::ReadFileBytes(file), document);
    // A single request shows that a contradictory length is not taken for a damaged transfer,
    // which would be sent again.
    EXPECT_EQ(site.RequestCount(), 1u);
    // Only the body is given up after the save; the status can still be read.
    EXPECT_TRUE(state().g_Http->ResponseBody().empty());
    EXPECT_EQ(state().g_Http->Status(), 200);
  }
}

// The pause follows the worst news in the reply. "busy" waits 5000 ms although its colour is
// green, and "idle" still waits 10000 ms when the colour is red. The invalid token must stay among
// the rows, because the check after the loop relies on it to have cleared g_bLogin.
TEST_F(SessionHttpTest, EpoThrottling) {
  state().g_lngSite = 11;
  state().g_bLogin = true;
  struct Case {
    const char* name;
    Reply reply;
    long long pauseMs;
    int32_t result;
  };
  const std::vector<Case> cases = {
      {"403 without header", Reply::WithStatus(403, "Forbidden", "x"), 15000, 0},
      {"overloaded", Reply::Ok("x").Header("X-Throttling-Control", "overloaded (search=green:30)"), 15000, 0},
      {"busy", Reply::Ok("x").Header("X-Throttling-Control", "busy (retrieval=green:60)"), 5000, 0},
      {"red", Reply::Ok("x").Header("X-Throttling-Control", "idle (retrieval=red:60)"), 10000, 0},
      {"yellow", Reply::Ok("x").Header("X-Throttling-Control", "idle (retrieval=yellow:60)"), 5000, 0},
      {"green", Reply::Ok("x").Header("X-Throttling-Control", "idle (retrieval=green:60)"), 0, 0},
      {"invalid token", Reply::WithStatus(400, "Bad", "x").Header("WWW-Authenticate", "Bearer error=\"INVALID_TOKEN\""),
       0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FixtureServer site;
    site.On(Match{"GET", "/p"}, c.reply);
    // Sent directly and not through GetHtmlPage, so that the one call of WaitThrottle below
    // accounts for the whole pause.
    state().g_Http = std::make_unique<http::Request>();
    state().g_Http->Open("GET", site.Url("/p"));
    state().g_Http->Send();
    const long long before = PausedMs();
    EXPECT_EQ(brivo::modCommon::WaitThrottle(), c.result);
    EXPECT_EQ(PausedMs() - before, c.pauseMs);
  }
  EXPECT_FALSE(state().g_bLogin);
  // An invalid token ends GetHtmlPage's retries at once.
  server.On(Match{"GET", "/p"}, Reply::WithStatus(500, "E", "x").Header("WWW-Authenticate", "invalid_token"));
  EXPECT_FALSE(brivo::modCommon::GetHtmlPage(server.Url("/p"), "GET", "", "", false, nullptr, false));
  EXPECT_EQ(server.RequestCount(), 1u);
  // Other sites never pause.
  state().g_lngSite = 1;
  // The last reply served carried invalid_token, yet the result is 0 and not -1: the site number
  // decides first.
  EXPECT_EQ(brivo::modCommon::WaitThrottle(), 0);
}

TEST_F(SessionHttpTest, ResponseHeaderNeverRaises) {
  EXPECT_EQ(brivo::modSearch::GetResponseHeader(nullptr, "X"), "");
  http::Request unsent;
  // A request that was never sent has no reply to read, and gives an empty text just like a null
  // pointer or an absent header.
  EXPECT_EQ(brivo::modSearch::GetResponseHeader(&unsent, "X"), "");
  server.On(Match{"GET", "/p"}, Reply::Ok("x").Header("X-Thing", "v1"));
  http::Request r;
  r.Open("GET", server.Url("/p"));
  r.Send();
  EXPECT_EQ(brivo::modSearch::GetResponseHeader(&r, "x-thing"), "v1");
  EXPECT_EQ(brivo::modSearch::GetResponseHeader(&r, "X-Other"), "");
}

// The environment setting names either all sites, by "1" or "ALL", or a list of site numbers,
// which are compared whole: "5,11" does not cover site 1. A site's own setting can add to this but
// not take away, as the last row shows. Its name must match in full, though not in case, blanks
// around name and value are dropped, and a name without a value counts for nothing.
TEST_F(SessionHttpTest, CertificateSetting) {
  struct Case {
    const char* global;  // the environment setting; null: unset
    const char* siteConfig;
    int32_t site;
    bool ignored;
  };
  const std::vector<Case> cases = {
      {nullptr, "", 1, false},
      {"", "", 1, false},
      {"1", "", 7, true},
      {"ALL", "", 7, true},
      {"5, 11", "", 11, true},
      {"5,11", "", 1, false},
      // The site's own settings.
      {nullptr, "IgnoreCertificateErrors=1", 1, true},
      {nullptr, "Other=x;\r\n ignorecertificateerrors = True ", 1, true},
      {nullptr, "IgnoreCertificateErrors=0", 1, false},
      {nullptr, "IgnoreCertificateErrors", 1, false},
      {nullptr, "NoIgnoreCertificateErrors=1", 1, false},
      {"5", "IgnoreCertificateErrors=0", 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.global ? c.global : "(unset)") + " / " + c.siteConfig);
    // Null and empty are different rows: one removes the variable, the other sets it to an empty
    // text.
    if (c.global) {
      setenv("BRIVO_IGNORE_CERTIFICATE_ERRORS", c.global, 1);
    } else {
      unsetenv("BRIVO_IGNORE_CERTIFICATE_ERRORS");
    }
    EXPECT_EQ(brivo::modCommon::IgnoresCertificateErrors(c.site, c.siteConfig), c.ignored);
  }
  // The environment belongs to the whole process, so the value from the last row would otherwise
  // reach later tests.
  unsetenv("BRIVO_IGNORE_CERTIFICATE_ERRORS");
}

}  // namespace
