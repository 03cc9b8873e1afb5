#pragma once
// The loopback HTTP/1.1 server of the engine and adapter tests. Each
// FixtureServer is one virtual host: its own listener on 127.0.0.1 with a
// port of the system's choosing, so several sites can run at once
// (FixtureSites names them). Requests are answered by routes (method, path,
// and optionally query, body or a predicate) with canned replies; every
// request is recorded before it is answered. A server also takes
// absolute-form targets ("GET http://host:port/a HTTP/1.1"), so it can stand
// in for a proxy and the test can see that the proxy was used.
//
// Replies wait through short real pauses or a Gate the test opens; the
// destructor stops everything at once, gates included.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fixture_http.h"

namespace testsupport {

struct Match {
  std::string method = "GET";          // exact; empty: any method
  std::string path{};                  // exact
  std::optional<std::string> query{};  // exact, when given
  std::optional<std::string> body{};   // exact, when given
  std::function<bool(const RecordedRequest&)> when{};  // a further test, when given

  bool Matches(const RecordedRequest& request) const;
};

class FixtureServer {
 public:
  explicit FixtureServer(std::string name = "site");
  ~FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  const std::string& Name() const;
  int Port() const;
  std::string HostPort() const;                         // "127.0.0.1:port"
  std::string Url(std::string_view pathAndQuery = "/") const;  // "http://127.0.0.1:port" + pathAndQuery

  // Routes; the one added last wins when several match. A request that
  // matches none gets 404.
  void On(Match match, Reply reply);
  // Replies in turn; the last one repeats.
  void OnSequence(Match match, std::vector<Reply> replies);
  void OnHandler(Match match, std::function<Reply(const RecordedRequest&)> respond);
  // Passes every routed reply through filter before it is sent (damaged
  // answers of the robustness tests); an empty filter sends them as routed.
  void SetReplyFilter(std::function<Reply(const RecordedRequest&, Reply)> filter);

  std::vector<RecordedRequest> Requests() const;
  std::size_t RequestCount() const;
  void ClearRequests();
  // Forgets every route: each request gets 404 until new ones are added.
  void ClearRoutes();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Several named virtual hosts.
class FixtureSites {
 public:
  FixtureServer& Add(std::string name);
  // Throws std::out_of_range for an unknown name.
  FixtureServer& operator[](std::string_view name) const;
  // Fills {{host:name}} with 127.0.0.1 and {{port:name}} with that site's
  // port; an unknown name throws std::out_of_range.
  std::string Fill(std::string_view text) const;

 private:
  std::vector<std::unique_ptr<FixtureServer>> servers_;
};

// Path of a file under tests/fixtures.
std::string FixturePath(std::string_view relative);
// A reply whose body is a file under tests/fixtures, placeholders filled.
Reply FileReply(std::string_view relative, const FixtureSites& sites, std::string contentType = "text/html");

}  // namespace testsupport
