#pragma once
// A loopback TCP proxy in front of a server (the MariaDB test server), for
// tests of a server that freezes: it accepts, connects to the server and
// forwards both ways; frozen, it forwards nothing any more, on the
// connections it has and on those it accepts (a stopped server whose
// system still takes connections, or a half-open connection). Thawed, it
// forwards again what it held. It also keeps the statements clients sent
// (MariaDB's text protocol), by connection, and may delay each client's
// message by a round trip of a slow server.

#include <atomic>
#include <chrono>
#include <string>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class TcpProxy {
 public:
  // Listens on 127.0.0.1 at port (0: a free one).
  explicit TcpProxy(int serverPort, int port = 0);
  ~TcpProxy();
  TcpProxy(const TcpProxy&) = delete;
  TcpProxy& operator=(const TcpProxy&) = delete;

  int port() const { return port_; }
  void Freeze();
  void Thaw();
  // Waits until a client waits on the frozen proxy: its request, or the
  // server's greeting of a new connection, is held.
  void WaitForHeldRequest();
  // Resets the client's side of the connection that leaves the proxy for
  // the server from serverSidePort (the port the server names its client
  // by); the server's side stays open, silent, until the proxy ends. False
  // when no such connection is open.
  bool ResetClientSide(int serverSidePort);

  // A statement (COM_QUERY) a client sent, with the number of its
  // connection (1 for the first the proxy accepted).
  struct Statement {
    int connection;
    std::string sql;
  };
  std::vector<Statement> Statements() const;
  // How many connections the proxy accepted.
  int Connections() const;
  // Each message of a client waits this long before it goes on.
  void Delay(std::chrono::milliseconds each);

 private:
  struct Link {
    int client;
    int serverSidePort;
    bool reset = false;
  };
  void Run();
  void Pump(int client, int number);
  // Takes the client's bytes of connection number, keeping its statements.
  void Note(int number, std::string& pending, const char* data, std::size_t size);

  int serverPort_;
  int port_ = 0;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool frozen_ = false;
  bool ending_ = false;
  std::size_t held_ = 0;
  std::list<Link> links_;
  int accepted_ = 0;
  std::vector<Statement> statements_;
  std::chrono::milliseconds delay_{0};
  std::vector<std::thread> pumps_;
  std::thread acceptor_;
};

}  // namespace testsupport
