// A site's own proxy list and its rotation.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bll/bll_state.h"
#include "bll/site_proxy.h"
#include "platform/com/error.h"
#include "tests/bll/bll_fixture.h"
#include "tests/support/com_error.h"

namespace {

using brivo::clsSiteProxy;

using SiteProxyTest = blltest::BllContextTest;

std::vector<std::string> Keys(const clsSiteProxy& proxy) {
  std::vector<std::string> keys;
  if (proxy.ProxyDic) {
    for (const auto& entry : *proxy.ProxyDic) keys.push_back(entry.key.ToString());
  }
  return keys;
}

// The next n entries, "host|port" or "-" for an entry that gave none.
std::vector<std::string> Rotate(clsSiteProxy& proxy, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::string host = "?";
    std::string port = "?";
    out.push_back(proxy.NextProxy(host, port) ? host + "|" + port : "-");
  }
  return out;
}

TEST_F(SiteProxyTest, DistinctLinesInOrderAndRotation) {
  clsSiteProxy proxy;
  EXPECT_EQ(proxy.CurIndex, 0);
  EXPECT_FALSE(proxy.Init("a:1\r\n a:1 \r\nb:2\r\n\r\n"));
  EXPECT_EQ(Keys(proxy), (std::vector<std::string>{"a:1", "b:2"}));
  EXPECT_EQ(proxy.CurIndex, -1);
  EXPECT_EQ(Rotate(proxy, 3), (std::vector<std::string>{"a|1", "b|2", "a|1"}));
}

TEST_F(SiteProxyTest, KeysAreCaseSensitive) {
  clsSiteProxy proxy;
  proxy.Init("A:1\r\na:1");
  EXPECT_EQ(Keys(proxy), (std::vector<std::string>{"A:1", "a:1"}));
}

TEST_F(SiteProxyTest, EmptyOrBlankListLeavesNoList) {
  for (const std::string text : {"", " \r\n \n", "\r\n\r\n"}) {
    clsSiteProxy proxy;
    EXPECT_FALSE(proxy.Init(text));
    EXPECT_EQ(proxy.ProxyDic, nullptr);
    std::string host = "h";
    std::string port = "p";
    EXPECT_FALSE(proxy.NextProxy(host, port));
    EXPECT_EQ(host + port, "hp");
    EXPECT_EQ(proxy.CurIndex, -1);
  }
}

TEST_F(SiteProxyTest, EmptyListSetFromOutsideFailsWithSubscriptOutOfRange) {
  clsSiteProxy proxy;
  proxy.ProxyDic = com::Dictionary::Create();
  std::string host = "h";
  std::string port = "p";
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { proxy.NextProxy(host, port); }), com::kErrSubscriptOutOfRange);
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { proxy.FirstProxy(host, port); }), com::kErrSubscriptOutOfRange);
  EXPECT_EQ(host + port, "hp");
}

TEST_F(SiteProxyTest, EntryForms) {
  clsSiteProxy proxy;
  // A line feed alone does not split; an entry without a colon yields nothing.
  proxy.Init("h:1:x:y\r\nhost:\r\nnocolon\r\na:1\nb:2\r\nc:3:\nd:4\r\n p : 8080 ");
  EXPECT_EQ(Keys(proxy).size(), 6u);
  EXPECT_EQ(Rotate(proxy, 7), (std::vector<std::string>{"h|1", "host|", "-", "-", "c|3", "p|8080", "h|1"}));
}

TEST_F(SiteProxyTest, FirstProxyAndCurIndexRestart) {
  clsSiteProxy proxy;
  proxy.Init("a:1\r\nb:2\r\nc:3");
  Rotate(proxy, 2);
  std::string host;
  std::string port;
  EXPECT_TRUE(proxy.FirstProxy(host, port));
  EXPECT_EQ(host + "|" + port, "a|1");
  proxy.CurIndex = 5;
  EXPECT_EQ(Rotate(proxy, 1), (std::vector<std::string>{"a|1"}));
  proxy.CurIndex = -7;
  EXPECT_EQ(Rotate(proxy, 2), (std::vector<std::string>{"a|1", "b|2"}));
}

TEST(SiteProxyWithoutInitTest, FailsWithObjectNotSet) {
  brivo::ThreadBllState() = brivo::BllState{};
  clsSiteProxy proxy;
  std::string host;
  std::string port;
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { proxy.Init("a:1"); }), com::kErrObjectNotSet);
  EXPECT_EQ(testsupport::ErrorNumberOf([&] { proxy.NextProxy(host, port); }), com::kErrObjectNotSet);
}

}  // namespace
