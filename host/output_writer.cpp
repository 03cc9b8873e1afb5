/*
 * Queues output for file descriptors and writes it on one thread in the order sent, so a sender
 * does not wait for a slow reader. Send fills the queue, WriteLoop empties it through WriteWhole,
 * and WaitWritten waits until nothing is pending. One mutex guards the queue, the flags and the
 * set of failed descriptors, and is released during the write itself.
 */
#include "host/output_writer.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "host/interrupt_watch.h"
#include "platform/apartment/thread_start.h"

namespace brivo::host {
namespace {

// The program's writer while it lives; one at a time.
std::atomic<OutputWriter*> g_programWriter{nullptr};

// How often a wait looks whether it should give up.
constexpr std::chrono::milliseconds kGiveUpLook{20};

}  // namespace

OutputWriter::OutputWriter() {
  try {
    thread_ = apt::StartThread([this] { WriteLoop(); });
  } catch (...) {
    // Without a thread the lines are written as they are sent, as ever.
  }
  OutputWriter* none = nullptr;
  g_programWriter.compare_exchange_strong(none, this);
}

OutputWriter::~OutputWriter() {
  WaitWritten();
  OutputWriter* self = this;
  // Clears the pointer only if it names this writer; a second writer leaves the first one's entry
  // alone.
  g_programWriter.compare_exchange_strong(self, nullptr);
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  sent_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void OutputWriter::Send(int fd, std::string bytes) {
  if (bytes.empty()) return;
  std::unique_lock lock(mutex_);
  // After one failed write, later bytes for that descriptor are dropped, while other descriptors
  // go on.
  if (failed_.count(fd) != 0) return;
  if (!thread_.joinable()) {
    lock.unlock();
    const bool written = WriteWhole(fd, bytes);
    lock.lock();
    if (!written) failed_.insert(fd);
    return;
  }
  queue_.emplace_back(fd, std::move(bytes));
  sent_.notify_one();
}

bool OutputWriter::Failed(int fd) const {
  const std::lock_guard lock(mutex_);
  return failed_.count(fd) != 0;
}

// True means nothing is pending, not that every byte arrived. giveUp runs with the mutex held, so
// it must not call back into this writer. With a bound of 50 ms the waits end at about 20, 40 and
// 50 ms.
bool OutputWriter::WaitWritten(std::optional<std::chrono::nanoseconds> bound, const std::function<bool()>& giveUp) {
  const auto deadline = bound ? std::optional(std::chrono::steady_clock::now() + *bound) : std::nullopt;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty() && !writing_) return true;
    if (giveUp && giveUp()) return false;
    auto until = std::chrono::steady_clock::now() + kGiveUpLook;
    if (deadline) {
      if (std::chrono::steady_clock::now() >= *deadline) return false;
      until = std::min(until, *deadline);
    }
    written_.wait_until(lock, until);
  }
}

void OutputWriter::WriteLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    sent_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    // Ending alone does not stop the loop: what is still queued is written first.
    if (queue_.empty()) return;
    auto [fd, bytes] = std::move(queue_.front());
    queue_.pop_front();
    if (failed_.count(fd) == 0) {
      // The piece has left the queue but is not yet out; without this flag WaitWritten would
      // report it written.
      writing_ = true;
      lock.unlock();
      const bool written = WriteWhole(fd, bytes);
      lock.lock();
      writing_ = false;
      if (!written) failed_.insert(fd);
    }
    if (queue_.empty()) written_.notify_all();
  }
}

bool OutputWriter::WriteWhole(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part: if 4 of 10 bytes go, the next call starts at byte 4 with 6 left.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // An output opened without blocking waits until it takes more.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    return false;
  }
  return true;
}

void SendOutputBeforeExit(std::optional<std::chrono::nanoseconds> bound) {
  OutputWriter* writer = g_programWriter.load();
  if (writer == nullptr) return;
  // A further signal asks to end now.
  const int signals = InterruptWatch::SignalsTaken();
  writer->WaitWritten(bound, [signals] { return InterruptWatch::SignalsTaken() > signals; });
}

}  // namespace brivo::host
