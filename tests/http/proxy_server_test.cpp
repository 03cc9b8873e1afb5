// The one reading of a named proxy server, which the requests and the
// command line share: HOST:PORT and nothing else.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/http/proxy_server.h"
#include "platform/http/request.h"
#include "platform/http/errors.h"
#include "tests/support/com_error.h"

namespace {

TEST(ProxyServer, TakesHostPortAndNothingElse) {
  const struct {
    const char* text;
    std::optional<std::string> form;  // none: refused
  } cases[] = {
      {"proxy.example-1.org:3128", "proxy.example-1.org:3128"},
      {"h:80", "h:80"},
      {"127.0.0.1:8080", "127.0.0.1:8080"},
      {"[::1]:29999", "[::1]:29999"},
      {"[2001:db8::7]:65535", "[2001:db8::7]:65535"},
      {"HTTP://h:80", "h:80"},
      // Pasted forms that once passed and put every case of the run in error.
      {"::1:29999", std::nullopt},
      {"h:80:80", std::nullopt},
      {"[::1:80", std::nullopt},
      {"h\\x:80", std::nullopt},
      {"h\xC3\xA9:80", std::nullopt},
      {"[::1]80", std::nullopt},
      {"[::1]:", std::nullopt},
      {"[h]:80", std::nullopt},
      {"[fe80::1%eth0]:80", std::nullopt},
      {"hostonly", std::nullopt},
      {":80", std::nullopt},
      {"h:", std::nullopt},
      {"h:0", std::nullopt},
      {"h:65536", std::nullopt},
      {"h:+80", std::nullopt},
      {"h:8080x", std::nullopt},
      {"a..b:80", std::nullopt},
      {"-h:80", std::nullopt},
      {"h-.x:80", std::nullopt},
      {"h_x:80", std::nullopt},
      {"1.2.3:80", std::nullopt},
      {"256.0.0.1:80", std::nullopt},
      {"a b:80", std::nullopt},
      {"user@h:80", std::nullopt},
      {"h/x:80", std::nullopt},
      {"host:80\r\nX: y", std::nullopt},
      {"", std::nullopt},
      {"http://", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(http::ProxyServerForm(c.text), c.form);
    const auto parsed = http::ParseProxyServer(c.text);
    ASSERT_EQ(parsed.has_value(), c.form.has_value());
    if (parsed) {
      EXPECT_EQ(parsed->host + ":" + parsed->port, *c.form);
    }
  }
  const auto v6 = http::ParseProxyServer("[::1]:8080");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "[::1]");
  EXPECT_EQ(v6->port, "8080");
}

// The request refuses what the parser refuses, before it sends anything.
TEST(ProxyServer, TheRequestRefusesWhatTheParserRefuses) {
  for (const char* text : {"::1:29999", "h:80:80", "[::1:80", "h\\x:80", "h\xC3\xA9:80"}) {
    SCOPED_TRACE(text);
    http::Request request;
    EXPECT_EQ(testsupport::ErrorNumberOf([&] { request.SetProxy(http::kProxyNamed, text); }), http::kErrInvalidArg);
  }
  http::Request request;
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { request.SetProxy(http::kProxyNamed, "[::1]:8080"); }), 0);
}

}  // namespace
