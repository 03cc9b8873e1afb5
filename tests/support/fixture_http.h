#pragma once
// Requests and canned replies of the loopback HTTP fixture server
// (fixture_server.h).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as it arrived.
struct RecordedRequest {
  std::string method;
  std::string target;  // as sent: "/a?b", or "http://host:port/a?b" when sent to a proxy
  std::string path;    // the target's path, without the query
  std::string query;   // after "?", without it
  HeaderList headers;  // in the order sent, names as sent
  std::string body;

  // The first value of a header (ignoring the case of the name); empty when
  // absent.
  std::string Header(std::string_view name) const;
  std::size_t HeaderCount(std::string_view name) const;
};

// Holds a reply back until the test opens it, or the server stops.
class Gate {
 public:
  void Open();
  // True once opened; false when `stop` came first.
  bool Wait(std::stop_token stop);

 private:
  std::mutex mutex_;
  std::condition_variable_any opened_;
  bool open_ = false;
};

enum class Fault {
  kNone,
  kCloseBeforeReply,  // read the request, close without a reply
  kResetMidBody,      // send the head and half the body, then reset the connection
};

struct Reply {
  int status = 200;
  std::string statusText = "OK";
  HeaderList headers;  // Content-Length is added unless given
  std::string body;
  bool gzip = false;                   // send the body gzip-encoded, with Content-Encoding: gzip
  std::chrono::milliseconds delay{0};  // a real pause before replying: keep it short
  std::shared_ptr<Gate> gate;          // wait for the test before replying
  Fault fault = Fault::kNone;
  std::optional<std::string> raw;  // bytes sent as they are instead of a reply; then the connection closes
  // The body sent a few bytes at a time, a real pause before each piece
  // (a server that trickles its reply); the head goes at once, unless it
  // is trickled too.
  struct Trickle {
    std::size_t bytes = 1;
    std::chrono::milliseconds every{0};
    bool headToo = false;
  };
  std::optional<Trickle> trickle;

  static Reply Ok(std::string body, std::string contentType = "text/html");
  static Reply WithStatus(int status, std::string statusText, std::string body = {});
  static Reply Redirect(std::string location, int status = 302, std::string statusText = "Found");
  static Reply Raw(std::string bytes);
  static Reply Failing(Fault fault);

  Reply& Header(std::string name, std::string value);
  Reply& SetCookie(std::string cookie);  // one Set-Cookie header
  Reply& Gzip();
  Reply& Delay(std::chrono::milliseconds pause);
  Reply& WaitFor(std::shared_ptr<Gate> g);
  Reply& Trickled(std::size_t bytes, std::chrono::milliseconds every, bool headToo = false);
};

// The gzip encoding of some bytes.
std::string GzipBytes(std::string_view bytes);
// The deflate coding of some bytes: zlib-wrapped as RFC 9110 has it, and
// bare as some servers send it.
std::string ZlibBytes(std::string_view bytes);
std::string RawDeflateBytes(std::string_view bytes);

// The reply as it goes on the wire; a reply to HEAD carries no body.
std::string FormatReply(const Reply& reply, bool forHead);

// Reads a request head (request line and headers, without the blank line);
// nullopt when it is not one.
std::optional<RecordedRequest> ParseRequestHead(std::string_view head);

}  // namespace testsupport
