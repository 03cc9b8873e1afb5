/*
 * Runs a real HTTP server on a loopback port. An acceptor thread gives each connection its own
 * thread, which reads requests in turn, finds the newest matching route and sends its reply with
 * the pauses or faults asked for. Tests change routes and read the log from other threads, so
 * these share one mutex with the filter. Waits for input, gates and pauses watch a stop token,
 * which lets the destructor end and join the threads. FixtureSites keeps servers by name and
 * writes their ports into fixture text.
 */
#include "tests/support/fixture_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <list>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace testsupport {

namespace {

constexpr int kPollMs = 20;                     // how often idle threads look for a stop
constexpr std::size_t kMaxHeadBytes = 64 * 1024;
constexpr std::chrono::milliseconds kResetPause{50};  // lets the client read the head before the reset

// Owns one descriptor. A move leaves -1 behind, so the source's destructor closes nothing.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    // Without this check a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

[[noreturn]] void ThrowErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Waits until `fd` is readable; false when stopped first.
bool WaitReadable(int fd, const std::stop_token& stop) {
  // poll cannot see the stop token, so it waits in slices of kPollMs; a timeout or a signal just
  // starts another slice. A hangup also counts as readable and is left for the next call on the
  // descriptor to report.
  while (!stop.stop_requested()) {
    pollfd p{fd, POLLIN, 0};
    const int rc = ::poll(&p, 1, kPollMs);
    if (rc > 0) return true;
    if (rc < 0 && errno != EINTR) return false;
  }
  return false;
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed peer an
    // error return instead of a SIGPIPE that would end the test process.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads more bytes into `buffer`; false at end of stream, error or stop.
bool ReadMore(int fd, std::string& buffer, const std::stop_token& stop) {
  if (!WaitReadable(fd, stop)) return false;
  char chunk[8192];
  ssize_t n;
  do {
    n = ::recv(fd, chunk, sizeof chunk, 0);
  } while (n < 0 && errno == EINTR);
  // Zero means the peer has finished sending.
  if (n <= 0) return false;
  buffer.append(chunk, static_cast<std::size_t>(n));
  return true;
}

void SleepUnlessStopped(std::chrono::milliseconds pause, const std::stop_token& stop) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  // Nobody notifies cv and the predicate stays false, so only the timeout or a stop ends the wait.
  cv.wait_for(lock, stop, pause, [] { return false; });
}

// Either side can end the connection with a Connection header of "close", in any letter case;
// otherwise Serve goes on to the next request.
bool WantsClose(const RecordedRequest& request, const Reply& reply) {
  auto isClose = [](std::string v) {
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return v == "close";
  };
  if (isClose(request.Header("Connection"))) return true;
  return std::any_of(reply.headers.begin(), reply.headers.end(), [&](const auto& h) {
    std::string name = h.first;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name == "connection" && isClose(h.second);
  });
}

struct Route {
  Match match;
  std::function<Reply(const RecordedRequest&)> respond;
};

}  // namespace

// An empty method, or an unset query or body, accepts anything, while the path must be equal. A
// query set to "" accepts only requests without query text. The when predicate runs last, on
// requests that passed the other tests.
bool Match::Matches(const RecordedRequest& request) const {
  if (!method.empty() && method != request.method) return false;
  if (path != request.path) return false;
  if (query && *query != request.query) return false;
  if (body && *body != request.body) return false;
  return !when || when(request);
}

struct FixtureServer::Impl {
  std::string name;
  UniqueFd listener;
  int port = 0;

  mutable std::mutex mutex;  // guards routes and log
  // Shared pointers let Answer go on using a route after ClearRoutes has emptied the list.
  std::vector<std::shared_ptr<const Route>> routes;
  std::vector<RecordedRequest> log;
  // Also guarded by mutex; Answer copies it out before calling it.
  std::function<Reply(const RecordedRequest&, Reply)> filter;

  struct Connection {
    std::jthread thread;
    // Set by the connection's thread as its last act, and shared so that thread and list entry can
    // each hold it.
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<Connection> connections;  // touched by the acceptor thread, then by the destructor
  std::jthread acceptor;

  explicit Impl(std::string n) : name(std::move(n)) {
    listener = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener.get() < 0) ThrowErrno("socket");
    const int on = 1;
    ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below, so servers
    // running side by side do not collide.
    addr.sin_port = 0;
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ThrowErrno("bind");
    if (::listen(listener.get(), 64) != 0) ThrowErrno("listen");
    socklen_t len = sizeof addr;
    if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) ThrowErrno("getsockname");
    port = ntohs(addr.sin_port);
    // Started last, because the thread uses the listener at once.
    acceptor = std::jthread([this](std::stop_token stop) { AcceptLoop(stop); });
  }

  ~Impl() {
    acceptor.request_stop();
    // The acceptor must be gone before the list is cleared: it is the only thread that adds
    // connections, and the list has no lock.
    if (acceptor.joinable()) acceptor.join();
    connections.clear();  // each jthread asks its thread to stop and joins it
  }

  void AcceptLoop(const std::stop_token& stop) {
    while (WaitReadable(listener.get(), stop)) {
      UniqueFd client(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (client.get() < 0) continue;
      // Erasing an entry joins its thread. Only threads that have set done are taken, so accepting
      // does not wait for a connection still being served.
      connections.remove_if([](const Connection& c) { return c.done->load(); });
      auto done = std::make_shared<std::atomic<bool>>(false);
      connections.push_back(Connection{
          std::jthread([this, done, fd = std::move(client)](std::stop_token s) mutable {
            Serve(fd, s);
            fd.Reset();
            done->store(true);
          }),
          done});
    }
  }

  // Logs the request, picks its route under the lock and builds the reply outside it. The 404 for
  // an unmatched request and the 500 for an exception do not pass through the filter.
  Reply Answer(const RecordedRequest& request) {
    std::shared_ptr<const Route> route;
    std::function<Reply(const RecordedRequest&, Reply)> filtered;
    {
      std::lock_guard lock(mutex);
      log.push_back(request);
      filtered = filter;
      // Newest first, so a route added later overrides an earlier one that matches the same
      // request.
      for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
        // A when predicate runs with the mutex held, so it must not call server methods that lock
        // it, such as Requests or On.
        if ((*it)->match.Matches(request)) {
          route = *it;
          break;
        }
      }
    }
    if (!route) return Reply::WithStatus(404, "Not Found", "No route for " + request.method + " " + request.target);
    try {
      // The lock is released by now, so a handler may call the server and a slow one does not hold
      // up other connections. Handlers can run on several threads at once and must guard any state
      // they share.
      Reply reply = route->respond(request);
      return filtered ? filtered(request, std::move(reply)) : reply;
    } catch (const std::exception& e) {
      return Reply::WithStatus(500, "Handler Failed", e.what());
    }
  }

  // One connection: requests in turn until either side closes.
  void Serve(UniqueFd& fd, const std::stop_token& stop) {
    // Outlives a single request: bytes read beyond one request are kept as the start of the next.
    std::string buffer;
    while (!stop.stop_requested()) {
      std::size_t headEnd;
      while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        // The size is checked before each read, so an endless head closes the connection without a
        // reply once the buffer has passed 64 KiB.
        if (buffer.size() > kMaxHeadBytes || !ReadMore(fd.get(), buffer, stop)) return;
      }
      std::optional<RecordedRequest> request = ParseRequestHead(std::string_view(buffer).substr(0, headEnd));
      buffer.erase(0, headEnd + 4);
      if (!request) {
        SendAll(fd.get(), FormatReply(Reply::WithStatus(400, "Bad Request").Header("Connection", "close"), false));
        return;
      }
      // Bodies are measured by Content-Length alone. A chunked body would be taken for the next
      // request, so it is refused and the connection closed.
      if (request->Header("Transfer-Encoding").size() > 0) {
        SendAll(fd.get(), FormatReply(Reply::WithStatus(501, "Not Implemented").Header("Connection", "close"), false));
        return;
      }
      // Such a client may hold its body back until it sees this line, and the read below would
      // then wait for it.
      if (request->Header("Expect") == "100-continue") SendAll(fd.get(), "HTTP/1.1 100 Continue\r\n\r\n");
      const std::string lengthText = request->Header("Content-Length");
      std::size_t length = 0;
      if (!lengthText.empty() &&
          std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length).ec != std::errc()) {
        SendAll(fd.get(), FormatReply(Reply::WithStatus(400, "Bad Request").Header("Connection", "close"), false));
        return;
      }
      while (buffer.size() < length) {
        if (!ReadMore(fd.get(), buffer, stop)) return;
      }
      request->body = buffer.substr(0, length);
      buffer.erase(0, length);

      // By now the whole body is in, so matchers, handlers and the log see it. The request is
      // logged before the gate and delay below, so a test can find it in Requests while its reply
      // is held back.
      const Reply reply = Answer(*request);
      if (reply.gate && !reply.gate->Wait(stop)) return;
      if (reply.delay.count() > 0) SleepUnlessStopped(reply.delay, stop);
      if (stop.stop_requested()) return;

      // Raw bytes take precedence over fault and trickle, but gate and delay have already been
      // applied.
      if (reply.raw) {
        SendAll(fd.get(), *reply.raw);
        return;
      }
      switch (reply.fault) {
        case Fault::kCloseBeforeReply:
          return;
        case Fault::kResetMidBody: {
          const std::string wire = FormatReply(reply, false);
          // For a plain body of 4096 bytes the last 2048 are left off, while the head still
          // announces 4096.
          SendAll(fd.get(), std::string_view(wire).substr(0, wire.size() - reply.body.size() / 2));
          SleepUnlessStopped(kResetPause, stop);
          // Linger with a zero timeout makes close send a reset instead of an orderly end. The
          // close itself follows when Serve returns.
          const linger reset{1, 0};
          ::setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
          return;
        }
        case Fault::kNone:
          break;
      }
      if (reply.trickle && request->method != "HEAD") {
        const std::string wire = FormatReply(reply, false);
        // The part before headEnd goes out at once and the rest in pieces: a 10-byte body with 4
        // bytes a piece goes as 4, 4 and 2. With headToo the pieces start at byte 0.
        const std::size_t headEnd = reply.trickle->headToo ? 0 : wire.find("\r\n\r\n") + 4;
        if (!SendAll(fd.get(), std::string_view(wire).substr(0, headEnd))) return;
        for (std::size_t at = headEnd; at < wire.size(); at += reply.trickle->bytes) {
          SleepUnlessStopped(reply.trickle->every, stop);
          if (stop.stop_requested()) return;
          if (!SendAll(fd.get(), std::string_view(wire).substr(at, reply.trickle->bytes))) return;
        }
        if (WantsClose(*request, reply)) return;
        continue;
      }
      if (!SendAll(fd.get(), FormatReply(reply, request->method == "HEAD"))) return;
      if (WantsClose(*request, reply)) return;
    }
  }
};

FixtureServer::FixtureServer(std::string name) : impl_(std::make_unique<Impl>(std::move(name))) {}
FixtureServer::~FixtureServer() = default;

const std::string& FixtureServer::Name() const { return impl_->name; }
int FixtureServer::Port() const { return impl_->port; }
std::string FixtureServer::HostPort() const { return "127.0.0.1:" + std::to_string(impl_->port); }
std::string FixtureServer::Url(std::string_view pathAndQuery) const {
  return "http://" + HostPort() + std::string(pathAndQuery);
}

void FixtureServer::On(Match match, Reply reply) {
  // Each request gets a copy of the reply, but the copies share one gate: until it opens it holds
  // them all, and afterwards none.
  OnHandler(std::move(match), [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

void FixtureServer::OnSequence(Match match, std::vector<Reply> replies) {
  // The handler below uses size() - 1, which would wrap round for an empty list.
  if (replies.empty()) throw std::invalid_argument("OnSequence needs at least one reply");
  // Shared, so copies of the handler count together, and atomic because connections call it from
  // their own threads.
  auto next = std::make_shared<std::atomic<std::size_t>>(0);
  OnHandler(std::move(match), [replies = std::move(replies), next](const RecordedRequest&) {
    const std::size_t i = next->fetch_add(1);
    // The last reply repeats: with two replies A and B, three requests get A, B and B.
    return replies[std::min(i, replies.size() - 1)];
  });
}

void FixtureServer::OnHandler(Match match, std::function<Reply(const RecordedRequest&)> respond) {
  auto route = std::make_shared<const Route>(Route{std::move(match), std::move(respond)});
  std::lock_guard lock(impl_->mutex);
  impl_->routes.push_back(std::move(route));
}

void FixtureServer::SetReplyFilter(std::function<Reply(const RecordedRequest&, Reply)> filter) {
  std::lock_guard lock(impl_->mutex);
  impl_->filter = std::move(filter);
}

std::vector<RecordedRequest> FixtureServer::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log;
}

std::size_t FixtureServer::RequestCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log.size();
}

void FixtureServer::ClearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->log.clear();
}

void FixtureServer::ClearRoutes() {
  std::lock_guard lock(impl_->mutex);
  impl_->routes.clear();
}

FixtureServer& FixtureSites::Add(std::string name) {
  // Servers are held by pointer, so the returned reference stays valid when the vector grows.
  servers_.push_back(std::make_unique<FixtureServer>(std::move(name)));
  return *servers_.back();
}

// If two servers share a name, the one added first is found.
FixtureServer& FixtureSites::operator[](std::string_view name) const {
  for (const auto& server : servers_) {
    if (server->Name() == name) return *server;
  }
  throw std::out_of_range("no fixture site named " + std::string(name));
}

std::string FixtureSites::Fill(std::string_view text) const {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = text.find("{{", pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find("}}", open + 2);
    // An opening without its closing braces ends the search, and the rest is copied unchanged.
    if (close == std::string_view::npos) break;
    const std::string_view inside = text.substr(open + 2, close - open - 2);
    out.append(text.substr(pos, open - pos));
    // The address is the same for each site; the name is looked up only so that a misspelt one
    // throws.
    if (inside.starts_with("host:")) {
      (void)(*this)[inside.substr(5)];
      out += "127.0.0.1";
    } else if (inside.starts_with("port:")) {
      out += std::to_string((*this)[inside.substr(5)].Port());
    } else {
      out.append(text.substr(open, close + 2 - open));  // not ours: left as it is
    }
    pos = close + 2;
  }
  out.append(text.substr(pos));
  return out;
}

std::string FixturePath(std::string_view relative) { return std::string(KORM_FIXTURE_DIR) + "/" + std::string(relative); }

// Ports are filled in when this is called, not when the reply is sent, so the sites named in the
// file must have been added by then.
Reply FileReply(std::string_view relative, const FixtureSites& sites, std::string contentType) {
  std::ifstream in(FixturePath(relative), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read fixture " + std::string(relative));
  std::ostringstream content;
  content << in.rdbuf();
  return Reply::Ok(sites.Fill(content.str()), std::move(contentType));
}

}  // namespace testsupport
