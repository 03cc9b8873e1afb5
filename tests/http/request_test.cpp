// The request object against the loopback fixture server: requests as sent,
// responses as read, cookies and redirects.

#include "platform/http/request.h"

#include <gtest/gtest.h>

#include "platform/http/errors.h"
#include "platform/http/gunzip.h"
#include "tests/support/com_error.h"
#include "tests/support/fixture_server.h"

namespace {

using testsupport::ErrorNumberOf;
using testsupport::Reply;

int32_t Hr(int32_t winHttpCode) { return http::HResultFromWinHttp(winHttpCode); }

class RequestTest : public ::testing::Test {
 protected:
  void Get(http::Request& r, std::string_view path) {
    r.Open("GET", site.Url(path));
    r.Send();
  }

  testsupport::FixtureServer site{"site"};
  http::Request request;
};

TEST_F(RequestTest, GetSendsTheRequestHeadersAndReadsTheReply) {
  site.On({.path = "/page"}, Reply::Ok("<html>ok</html>"));
  request.Open("GET", site.Url("/page?q=1&r=2"));
  request.SetRequestHeader("Referer", "http://example.test/");
  request.SetRequestHeader("X-Custom", "first");
  request.SetRequestHeader("x-custom", "second");
  request.SetRequestHeader("Set-Cookie", "string");
  request.Send();

  EXPECT_EQ(request.Status(), 200);
  EXPECT_EQ(request.StatusText(), "OK");
  EXPECT_EQ(request.ResponseText(), "<html>ok</html>");
  const auto log = site.Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "GET");
  EXPECT_EQ(log[0].target, "/page?q=1&r=2");
  EXPECT_EQ(log[0].Header("Referer"), "http://example.test/");
  EXPECT_EQ(log[0].HeaderCount("X-Custom"), 1u);
  EXPECT_EQ(log[0].Header("X-Custom"), "second");
  EXPECT_EQ(log[0].Header("Set-Cookie"), "string");
  EXPECT_EQ(log[0].Header("User-Agent"), http::kDefaultUserAgent);
  EXPECT_EQ(log[0].HeaderCount("Content-Type"), 0u);
  EXPECT_EQ(log[0].HeaderCount("Accept-Encoding"), 0u);
}

TEST_F(RequestTest, PostSendsTheBodyAsGiven) {
  site.On({.method = "POST", .path = "/login", .body = "user=a&pw=b"}, Reply::Ok("welcome"));
  site.On({.method = "", .path = "/any"}, Reply::Ok("any"));
  request.Open("POST", site.Url("/login"));
  request.SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
  request.Send("user=a&pw=b");
  EXPECT_EQ(request.ResponseText(), "welcome");

  request.Open("POST", site.Url("/any"));
  request.Send();
  request.Open("post", site.Url("/any"));
  request.Send(std::vector<uint8_t>{'x', 0, 'y'});

  const auto log = site.Requests();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(log[0].Header("Content-Length"), "11");
  EXPECT_EQ(log[0].HeaderCount("Expect"), 0u);
  EXPECT_EQ(log[1].method, "POST");
  EXPECT_EQ(log[1].Header("Content-Length"), "0");
  EXPECT_EQ(log[1].HeaderCount("Content-Type"), 0u);
  EXPECT_EQ(log[2].method, "post");
  EXPECT_EQ(log[2].body, std::string("x\0y", 3));
}

TEST_F(RequestTest, StatusAndStatusText) {
  const struct {
    int status;
    const char* text;
  } cases[] = {{404, "Not Found"}, {500, "Internal Server Error"}, {201, "Created"}, {299, "Odd Reason  Here"}};
  for (const auto& c : cases) {
    const std::string path = "/s" + std::to_string(c.status);
    site.On({.path = path}, Reply::WithStatus(c.status, c.text, "body"));
    Get(request, path);
    EXPECT_EQ(request.Status(), c.status);
    EXPECT_EQ(request.StatusText(), c.text);
    EXPECT_EQ(request.ResponseText(), "body");
  }
}

TEST_F(RequestTest, ResponseHeadersAllAndByName) {
  site.On({.path = "/h"}, Reply::Ok("x").Header("X-One", "1").SetCookie("a=1; Path=/").SetCookie("b=2; Path=/"));
  Get(request, "/h");

  const std::string all = request.GetAllResponseHeaders();
  EXPECT_EQ(all.find("HTTP/1.1"), std::string::npos);
  EXPECT_NE(all.find("X-One: 1\r\n"), std::string::npos);
  EXPECT_NE(all.find("Set-Cookie: a=1; Path=/\r\nSet-Cookie: b=2; Path=/\r\n"), std::string::npos);
  EXPECT_TRUE(all.ends_with("\r\n\r\n"));
  EXPECT_EQ(request.GetResponseHeader("x-one"), "1");
  EXPECT_EQ(request.GetResponseHeader("SET-COOKIE"), "a=1; Path=/");
  EXPECT_EQ(ErrorNumberOf([&] { request.GetResponseHeader("X-Absent"); }), Hr(http::kErrHeaderNotFound));
}

TEST_F(RequestTest, CookiesStayWithTheirRequestObject) {
  site.On({.path = "/set"}, Reply::Ok("set").SetCookie("JSESSIONID=abc123; Path=/"));
  site.On({.path = "/echo"}, Reply::Ok("echo"));
  Get(request, "/set");
  request.Open("GET", site.Url("/echo"));
  request.SetRequestHeader("Cookie", "lang=en");
  request.Send();

  http::Request other;
  Get(other, "/echo");

  const auto log = site.Requests();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].HeaderCount("Cookie"), 1u);  // the caller's cookie joins the session's on one line
  EXPECT_NE(log[1].Header("Cookie").find("JSESSIONID=abc123"), std::string::npos);
  EXPECT_NE(log[1].Header("Cookie").find("lang=en"), std::string::npos);
  EXPECT_EQ(log[2].HeaderCount("Cookie"), 0u);
}

TEST_F(RequestTest, RedirectsAreFollowed) {
  site.On({.path = "/old"}, Reply::Redirect("/new"));
  site.On({.path = "/new"}, Reply::Ok("new page").Header("X-Final", "yes"));
  site.On({.method = "POST", .path = "/form"}, Reply::Redirect(site.Url("/done"), 302));
  site.On({.path = "/done"}, Reply::Ok("done"));

  Get(request, "/old");
  EXPECT_EQ(request.Status(), 200);
  EXPECT_EQ(request.ResponseText(), "new page");
  EXPECT_EQ(request.GetResponseHeader("X-Final"), "yes");
  EXPECT_EQ(request.GetAllResponseHeaders().find("Location"), std::string::npos);

  request.Open("POST", site.Url("/form"));
  request.Send("a=1");
  EXPECT_EQ(request.ResponseText(), "done");
  const auto log = site.Requests();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[3].method, "GET");
  EXPECT_EQ(log[3].body, "");
}

TEST_F(RequestTest, OpenStartsAFreshRequest) {
  site.On({.path = "/p"}, Reply::Ok("p"));
  request.Open("GET", site.Url("/p"));
  request.SetRequestHeader("X-Once", "1");
  request.Send();
  request.Open("GET", site.Url("/p"));
  EXPECT_EQ(ErrorNumberOf([&] { request.Status(); }), Hr(http::kErrCannotCallBeforeSend));
  request.Send();
  EXPECT_EQ(site.Requests().at(1).HeaderCount("X-Once"), 0u);
}

TEST_F(RequestTest, CallsOutOfOrderRaise) {
  http::Request fresh;
  EXPECT_EQ(ErrorNumberOf([&] { fresh.Send(); }), Hr(http::kErrCannotCallBeforeOpen));
  EXPECT_EQ(ErrorNumberOf([&] { fresh.SetRequestHeader("A", "b"); }), Hr(http::kErrCannotCallBeforeOpen));
  EXPECT_EQ(ErrorNumberOf([&] { fresh.Status(); }), Hr(http::kErrCannotCallBeforeSend));
  EXPECT_EQ(ErrorNumberOf([&] { fresh.ResponseText(); }), Hr(http::kErrCannotCallBeforeSend));
  EXPECT_EQ(ErrorNumberOf([&] { fresh.GetAllResponseHeaders(); }), Hr(http::kErrCannotCallBeforeSend));

  site.On({.path = "/p"}, Reply::Ok("p"));
  Get(fresh, "/p");
  EXPECT_EQ(ErrorNumberOf([&] { fresh.SetRequestHeader("A", "b"); }), Hr(http::kErrCannotCallAfterSend));
  EXPECT_EQ(ErrorNumberOf([&] { fresh.Send(); }), Hr(http::kErrCannotCallAfterSend));
}

TEST_F(RequestTest, BlanksAndNonAsciiInTheUrlAreEscaped) {
  site.On({.path = "/a%20b"}, Reply::Ok("found"));
  Get(request, "/a b?q=专利#part");
  EXPECT_EQ(request.ResponseText(), "found");
  EXPECT_EQ(site.Requests().at(0).target, "/a%20b?q=%E4%B8%93%E5%88%A9");
}

TEST_F(RequestTest, GzipBodyIsHandedOverDecoded) {
  const std::string page(6000, 'z');
  site.On({.path = "/gz"}, Reply::Ok(page).Gzip());
  request.Open("GET", site.Url("/gz"));
  request.SetRequestHeader("Accept-Encoding", "gzip, deflate");
  request.Send();

  // Decoded where it was received: no reader sees the gzip bytes.
  EXPECT_EQ(request.GetResponseHeader("Content-Encoding"), "gzip");
  EXPECT_EQ(std::string(request.ResponseBody().begin(), request.ResponseBody().end()), page);
  EXPECT_EQ(request.ResponseText(), page);
  EXPECT_FALSE(request.ResponseBodyFault());
}

TEST_F(RequestTest, BinaryBodyArrivesByteForByte) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  site.On({.path = "/bin"}, Reply::Ok(bytes, "application/pdf"));
  Get(request, "/bin");
  EXPECT_EQ(request.ResponseBody(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

TEST_F(RequestTest, CertificatesAreCheckedUnlessTurnedOff) {
  EXPECT_TRUE(request.VerifiesCertificates());
  request.SetOption(http::RequestOption::kSslErrorIgnoreFlags, http::kIgnoreAllCertificateErrors);
  EXPECT_FALSE(request.VerifiesCertificates());
  EXPECT_EQ(request.Option(http::RequestOption::kSslErrorIgnoreFlags), 0x3300);
  EXPECT_EQ(ErrorNumberOf([&] { request.SetOption(http::RequestOption::kSslErrorIgnoreFlags, 0x4); }),
            http::kErrInvalidArg);
  EXPECT_EQ(ErrorNumberOf([&] { request.SetOption(static_cast<http::RequestOption>(6), 0); }), http::kErrInvalidArg);
}

}  // namespace
