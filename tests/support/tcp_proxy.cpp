#include "tests/support/tcp_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace testsupport {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

bool WriteAll(int fd, const char* data, ssize_t size) {
  while (size > 0) {
    const ssize_t n = send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

}  // namespace

TcpProxy::TcpProxy(int serverPort, int port) : serverPort_(serverPort) {
  if (pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("proxy: no pipe");
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  if (listener_ >= 0) setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = Loopback(port);
  socklen_t length = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 64) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("proxy: cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Run(); });
}

TcpProxy::~TcpProxy() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  close(wake_[1]);  // every poll of the read end wakes
  acceptor_.join();
  for (std::thread& pump : pumps_) pump.join();
  close(wake_[0]);
  close(listener_);
}

void TcpProxy::Freeze() {
  const std::lock_guard lock(mutex_);
  frozen_ = true;
  held_ = 0;
}

void TcpProxy::Thaw() {
  {
    const std::lock_guard lock(mutex_);
    frozen_ = false;
  }
  changed_.notify_all();
}

void TcpProxy::WaitForHeldRequest() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return held_ > 0 || ending_; });
}

bool TcpProxy::ResetClientSide(int serverSidePort) {
  const std::lock_guard lock(mutex_);
  for (Link& link : links_) {
    if (link.serverSidePort != serverSidePort || link.reset) continue;
    link.reset = true;
    // Wakes the pump, which sends the reset; the client hears nothing yet.
    shutdown(link.client, SHUT_RD);
    return true;
  }
  return false;
}

void TcpProxy::Run() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    const std::lock_guard lock(mutex_);
    const int number = ++accepted_;
    pumps_.emplace_back([this, client, number] { Pump(client, number); });
  }
}

std::vector<TcpProxy::Statement> TcpProxy::Statements() const {
  const std::lock_guard lock(mutex_);
  return statements_;
}

int TcpProxy::Connections() const {
  const std::lock_guard lock(mutex_);
  return accepted_;
}

void TcpProxy::Delay(std::chrono::milliseconds each) {
  const std::lock_guard lock(mutex_);
  delay_ = each;
}

void TcpProxy::Note(int number, std::string& pending, const char* data, std::size_t size) {
  pending.append(data, size);
  // A packet: three bytes of length (little-endian), its sequence number,
  // then the payload; a command opens a sequence (0), COM_QUERY is 0x03.
  while (pending.size() >= 4) {
    const auto byte = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(pending[i])); };
    const std::size_t length = byte(0) | byte(1) << 8 | byte(2) << 16;
    if (pending.size() < 4 + length) break;
    if (byte(3) == 0 && length > 0 && pending[4] == '\x03') {
      const std::lock_guard lock(mutex_);
      statements_.push_back({number, pending.substr(5, length - 1)});
    }
    pending.erase(0, 4 + length);
  }
}

void TcpProxy::Pump(int client, int number) {
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(serverPort_);
  if (server < 0 || connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (server >= 0) close(server);
    close(client);
    return;
  }
  sockaddr_in local{};
  socklen_t length = sizeof local;
  getsockname(server, reinterpret_cast<sockaddr*>(&local), &length);
  std::list<Link>::iterator link;
  {
    const std::lock_guard lock(mutex_);
    link = links_.insert(links_.end(), Link{client, ntohs(local.sin_port)});
  }
  char buffer[65536];
  std::string pending;
  for (;;) {
    pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[2].revents != 0) break;
    {
      std::unique_lock lock(mutex_);
      if (link->reset) {
        // A reset, not a close, towards the client; the server's side is
        // left as it is until the proxy ends.
        const linger hard{1, 0};
        setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        links_.erase(link);
        close(client);
        changed_.wait(lock, [&] { return ending_; });
        lock.unlock();
        close(server);
        return;
      }
      if (frozen_) {
        // Held where it is until the proxy thaws or ends: a client's
        // request, or the server's greeting a new client waits for.
        ++held_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !frozen_ || ending_; });
        if (ending_) break;
        continue;
      }
    }
    const int from = fds[0].revents != 0 ? client : server;
    const int to = from == client ? server : client;
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0 && from == client) {
      Note(number, pending, buffer, static_cast<std::size_t>(n));
      std::chrono::milliseconds delay{0};
      {
        const std::lock_guard lock(mutex_);
        delay = delay_;
      }
      if (delay.count() > 0) std::this_thread::sleep_for(delay);
    }
    if (n <= 0 || !WriteAll(to, buffer, n)) break;
  }
  {
    const std::lock_guard lock(mutex_);
    links_.erase(link);
  }
  close(server);
  close(client);
}

}  // namespace testsupport
