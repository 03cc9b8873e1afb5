#pragma once
// What a session on a network connection tells of its server while a call
// waits on it, from another thread: how long nothing came from the server.
// A slow server answers late; a frozen one says nothing (server_wait.h).

#include <atomic>
#include <chrono>
#include <optional>

namespace db {

class Backend;

// Implemented by a backend whose session is a network connection.
class ServerLink {
 public:
  virtual ~ServerLink() = default;
  // How long the connection has received nothing from its server, in real
  // time; nothing when it cannot tell. Safe from another thread.
  virtual std::optional<std::chrono::nanoseconds> Silence() const = 0;
};

// The backend's silence; nothing for one that cannot tell.
std::optional<std::chrono::nanoseconds> SilenceOf(const Backend& backend);

// While one lives on a thread, an open under way on that thread notes each
// answer of its server that moves it on (Note, from an engine whose open
// waits on a network); Silence tells how long since the last one, or since
// the open began.
class OpenHeard {
 public:
  OpenHeard();
  ~OpenHeard();
  OpenHeard(const OpenHeard&) = delete;
  OpenHeard& operator=(const OpenHeard&) = delete;

  // From any thread.
  std::chrono::nanoseconds Silence() const;
  // On the opening thread: its server's answer moved the open on.
  static void Note();

 private:
  std::atomic<std::chrono::steady_clock::rep> at_;
  OpenHeard* outer_;
};

}  // namespace db
