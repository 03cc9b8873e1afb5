#include "host/interrupt_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace brivo::host {
namespace {

// The write end of the live watch's pipe; the handler may only write to it.
std::atomic<int> g_writeEnd{-1};
std::atomic<int> g_presses{0};
std::atomic<int> g_firstSignal{SIGINT};

constexpr char kPress = 'i';
constexpr char kStop = 's';

extern "C" void OnSignal(int signal) {
  if (g_presses.fetch_add(1) >= 1) _exit(128 + signal);
  g_firstSignal = signal;
  const int fd = g_writeEnd.load();
  if (fd >= 0) {
    const char byte = kPress;
    [[maybe_unused]] const auto written = write(fd, &byte, 1);
  }
}

}  // namespace

InterruptWatch::InterruptWatch(apt::Apartment& apartment, std::function<void()> onInterrupt) {
  if (pipe2(pipe_, O_CLOEXEC) != 0) throw std::runtime_error("cannot create the interrupt pipe");
  g_presses = 0;
  g_firstSignal = SIGINT;
  g_writeEnd = pipe_[1];
  // The watcher turns a press into a call on the apartment's thread, where
  // the controller lives.
  watcher_ = std::thread([this, &apartment, onInterrupt = std::move(onInterrupt)] {
    char byte = 0;
    for (;;) {
      const ssize_t n = read(pipe_[0], &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n != 1 || byte != kPress) break;
      apartment.Post(onInterrupt);
    }
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  // Output the press interrupts goes on instead of failing.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  installedInt_ = sigaction(SIGINT, &action, &previousInt_) == 0;
  installedTerm_ = sigaction(SIGTERM, &action, &previousTerm_) == 0;
}

int InterruptWatch::ExitCode() { return 128 + g_firstSignal.load(); }

InterruptWatch::~InterruptWatch() {
  if (installedInt_) sigaction(SIGINT, &previousInt_, nullptr);
  if (installedTerm_) sigaction(SIGTERM, &previousTerm_, nullptr);
  g_writeEnd = -1;
  const char byte = kStop;
  [[maybe_unused]] const auto written = write(pipe_[1], &byte, 1);
  if (watcher_.joinable()) watcher_.join();
  close(pipe_[0]);
  close(pipe_[1]);
}

}  // namespace brivo::host
