// Failures of the request object and the numbers they raise.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "platform/http/errors.h"
#include "platform/http/request.h"
#include "platform/http/transfer.h"
#include "platform/http/transfer_control.h"
#include "tests/support/com_error.h"
#include "tests/support/fixture_server.h"

namespace {

using testsupport::ErrorNumberOf;
using testsupport::Fault;
using testsupport::Reply;

int32_t Hr(int32_t winHttpCode) { return http::HResultFromWinHttp(winHttpCode); }

// A port on 127.0.0.1 that is bound but not listening: connections are refused.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~RefusingPort() { ::close(fd_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class RequestFailureTest : public ::testing::Test {
 protected:
  int32_t SendGet(std::string_view path) {
    return ErrorNumberOf([&] {
      request.Open("GET", site.Url(path));
      request.Send();
    });
  }

  testsupport::FixtureServer site;
  http::Request request;
};

TEST_F(RequestFailureTest, ReceiveTimeoutExpires) {
  auto gate = std::make_shared<testsupport::Gate>();
  site.On({.path = "/slow"}, Reply::Ok("late").WaitFor(gate));
  request.SetTimeouts(0, 1000, 1000, 200);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendGet("/slow"), Hr(http::kErrTimeout));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(150));
  EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
  EXPECT_EQ(ErrorNumberOf([&] { request.Status(); }), Hr(http::kErrCannotCallBeforeSend));
}

TEST_F(RequestFailureTest, ReplyWithinTheTimeoutArrives) {
  site.On({.path = "/late"}, Reply::Ok("in time").Delay(std::chrono::milliseconds(100)));
  request.SetTimeouts(0, 1000, 1000, 1000);
  EXPECT_EQ(SendGet("/late"), 0);
  EXPECT_EQ(request.ResponseText(), "in time");
}

// A reply is bounded in total by its receive time-out: once for each
// 64 KiB received and once before the first, so that a server sending a
// few bytes just often enough to restart the time-out cannot hold the
// request, while a large reply at a usable rate takes what it needs.
TEST(ReplyAllowance, TheReceiveTimeOutForEach64KiB) {
  using std::chrono::milliseconds;
  const struct {
    int32_t receiveMs;
    std::size_t bytes;
    milliseconds allowed;
  } rows[] = {
      {120000, 0, milliseconds(120000)},
      {120000, 10, milliseconds(120000)},
      {120000, 65535, milliseconds(120000)},
      {120000, 65536, milliseconds(240000)},
      {1000, 10u << 20, milliseconds(161000)},
      {0, 10, milliseconds::max()},
      {-1, 10, milliseconds::max()},
      {2147483647, std::size_t(1) << 62, milliseconds::max()},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(http::ReplyAllowance(row.receiveMs, row.bytes), row.allowed) << row.receiveMs << " " << row.bytes;
  }
}

TEST_F(RequestFailureTest, ATrickledReplyEndsWithinAboutItsReceiveTimeout) {
  using std::chrono::milliseconds;
  const struct {
    const char* name;
    Reply reply;
    bool ends;  // at its bound; else it arrives whole
  } rows[] = {
      {"ten bytes at a time, each pause shorter than the time-out",
       Reply::Ok(std::string(100000, 'x')).Trickled(10, milliseconds(100)), true},
      {"the head trickled too", Reply::Ok("body").Header("X-Padding", std::string(20000, 'p')).Trickled(
                                     10, milliseconds(100), true),
       true},
      {"256 KiB in pieces of 32 KiB, longer in all than the time-out",
       Reply::Ok(std::string(256 * 1024, 'y')).Trickled(32 * 1024, milliseconds(150)), false},
  };
  request.SetTimeouts(0, 1000, 1000, 800);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    site.On({.path = "/trickle"}, row.reply);
    const auto start = std::chrono::steady_clock::now();
    const int32_t error = SendGet("/trickle");
    const auto took = std::chrono::steady_clock::now() - start;
    if (!row.ends) {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(request.ResponseBody().size(), row.reply.body.size());
      EXPECT_GT(took, milliseconds(800));
      continue;
    }
    EXPECT_EQ(error, Hr(http::kErrTimeout));
    EXPECT_GE(took, milliseconds(700));
    EXPECT_LT(took, milliseconds(2500));
    // The failure names the bound it met.
    EXPECT_NE(http::LastTransportFailure().find(
                  "the reply was slower than its bound of the receive time-out (0.8 s) for each 64 KiB: "),
              std::string::npos)
        << http::LastTransportFailure();
    EXPECT_EQ(ErrorNumberOf([&] { request.Status(); }), Hr(http::kErrCannotCallBeforeSend));
  }
}

TEST_F(RequestFailureTest, TransportFailuresMapToWinHttpNumbers) {
  const struct {
    const char* path;
    Reply reply;
    int32_t code;
  } cases[] = {
      {"/close", Reply::Failing(Fault::kCloseBeforeReply), http::kErrConnectionError},
      {"/reset", Reply::Failing(Fault::kResetMidBody), http::kErrConnectionError},
      {"/garbage", Reply::Raw("HELLO THERE\r\n\r\n"), http::kErrInvalidServerResponse},
      {"/ftp", Reply::Redirect("ftp://127.0.0.1/file"), http::kErrRedirectFailed},
  };
  for (const auto& c : cases) {
    site.On({.path = c.path}, c.reply);
    EXPECT_EQ(SendGet(c.path), Hr(c.code)) << c.path;
  }
}

TEST_F(RequestFailureTest, EndlessRedirectsStop) {
  site.On({.path = "/loop"}, Reply::Redirect("/loop"));
  EXPECT_EQ(SendGet("/loop"), Hr(http::kErrRedirectFailed));
  EXPECT_EQ(site.RequestCount(), static_cast<std::size_t>(http::kMaxRedirects) + 1);
}

TEST_F(RequestFailureTest, RefusedConnectionIs12029) {
  RefusingPort refusing;
  const std::string url = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";
  EXPECT_EQ(ErrorNumberOf([&] {
              request.Open("GET", url);
              request.Send();
            }),
            Hr(http::kErrCannotConnect));
}

// Why a request got no answer stays with the request, in the original's
// words and the network library's, until a later request is answered.
TEST_F(RequestFailureTest, TheReasonOfAnUnansweredRequestIsKept) {
  RefusingPort refusing;
  const std::string refusedUrl = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/";
  site.On({.path = "/close"}, Reply::Failing(Fault::kCloseBeforeReply));
  site.On({.path = "/ok"}, Reply::Ok("fine"));
  const struct {
    std::string url;
    std::string reasonStart;
    std::string detail;  // in the library's words
  } cases[] = {
      {refusedUrl, "A connection with the server could not be established (", std::to_string(refusing.port())},
      {site.Url("/close"), "The connection with the server was terminated abnormally (", "reply"},
      {"ftp://127.0.0.1/file", "The URL does not use a recognized protocol", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_NE(ErrorNumberOf([&] {
                request.Open("GET", c.url);
                request.Send();
              }),
              0);
    EXPECT_EQ(http::LastTransportFailure().substr(0, c.reasonStart.size()), c.reasonStart);
    EXPECT_NE(http::LastTransportFailure().find(c.detail), std::string::npos) << http::LastTransportFailure();
    // A response would have said more; there is none.
    EXPECT_EQ(ErrorNumberOf([&] { request.Status(); }), Hr(http::kErrCannotCallBeforeSend));
  }
  EXPECT_EQ(SendGet("/ok"), 0);
  EXPECT_EQ(http::LastTransportFailure(), "");
}

// A cancel ends a transfer that waits for a reply at once, and every one
// started until transfers are allowed again.
TEST_F(RequestFailureTest, CancelEndsTransfersUnderWay) {
  auto gate = std::make_shared<testsupport::Gate>();
  site.On({.path = "/hang"}, Reply::Ok("late").WaitFor(gate));
  site.On({.path = "/ok"}, Reply::Ok("fine"));
  request.SetTimeouts(0, 60000, 60000, 600000);
  int32_t hung = 0;
  std::string why;
  std::thread sender([&] {
    hung = SendGet("/hang");
    why = http::LastTransportFailure();
  });
  while (site.RequestCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  http::CancelTransfers();
  sender.join();
  EXPECT_EQ(hung, Hr(http::kErrOperationCancelled));
  EXPECT_EQ(why, "The operation has been canceled");
  http::Request other;
  EXPECT_EQ(ErrorNumberOf([&] {
              other.Open("GET", site.Url("/ok"));
              other.Send();
            }),
            Hr(http::kErrOperationCancelled));
  http::AllowTransfers();
  gate->Open();
  EXPECT_EQ(SendGet("/ok"), 0);
  EXPECT_EQ(request.ResponseText(), "fine");
}

TEST_F(RequestFailureTest, OnlyHttpAndHttpsUrlsAreOpened) {
  const struct {
    const char* url;
    int32_t number;
  } cases[] = {
      {"ftp://127.0.0.1/file", Hr(http::kErrUnrecognizedScheme)},
      {"file:///etc/passwd", Hr(http::kErrUnrecognizedScheme)},
      {"gopher://127.0.0.1/", Hr(http::kErrUnrecognizedScheme)},
      {"javascript:alert(1)", Hr(http::kErrUnrecognizedScheme)},
      {"127.0.0.1/page", Hr(http::kErrInvalidUrl)},
      {"http://", Hr(http::kErrInvalidUrl)},
      {"http://127.0.0.1/a\r\nb", Hr(http::kErrInvalidUrl)},
      {"https://127.0.0.1/secure", 0},
      {"HTTP://127.0.0.1/upper", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorNumberOf([&] { request.Open("GET", c.url); }), c.number) << c.url;
  }
}

TEST_F(RequestFailureTest, BadArgumentsAreRefused) {
  request.Open("GET", site.Url("/"));
  const struct {
    const char* name;
    std::string value;
  } headers[] = {
      {"X-Injected", "a\r\nX-Evil: 1"},
      {"X-Injected", "a\nb"},
      {"X-Injected", "a\rb"},
      {"X-Injected", std::string("a\0b", 3)},
      {"Bad Name", "v"},
      {"X:Y", "v"},
      {"", "v"},
  };
  for (const auto& h : headers) {
    EXPECT_EQ(ErrorNumberOf([&] { request.SetRequestHeader(h.name, h.value); }), http::kErrInvalidArg) << h.name;
  }
  EXPECT_EQ(ErrorNumberOf([&] { request.Open("GE T", site.Url("/")); }), http::kErrInvalidArg);
  EXPECT_EQ(ErrorNumberOf([&] { request.Open("GET", site.Url("/"), true); }), http::kErrNotImplemented);
  EXPECT_EQ(ErrorNumberOf([&] { request.SetTimeouts(0, -2, 0, 0); }), http::kErrInvalidArg);
  EXPECT_EQ(ErrorNumberOf([&] { request.SetProxy(7); }), http::kErrInvalidArg);
  EXPECT_EQ(ErrorNumberOf([&] { request.SetProxy(http::kProxyNamed, ""); }), http::kErrInvalidArg);
  EXPECT_EQ(ErrorNumberOf([&] { request.SetProxy(http::kProxyNamed, "host:80\r\nX: y"); }), http::kErrInvalidArg);
}

}  // namespace
