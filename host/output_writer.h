#pragma once
// The program's output is written by a thread of its own: a reader that
// does not read (a pager not scrolled, a terminal stopped by Ctrl-S) holds
// back that thread only, never a thread that prints a line. A signal's
// stop pauses the cases whatever the output does; the lines wait, in the
// order they were printed, standard output and standard error alike.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace brivo::host {

class OutputWriter {
 public:
  // Where no thread can be had, each line is written as it is sent.
  OutputWriter();
  // Waits until every line sent is written (or its output failed).
  ~OutputWriter();
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // Queues bytes for fd. Once a write to fd failed (a closed pipe, a full
  // disk) what is sent to it is dropped.
  void Send(int fd, std::string bytes);
  bool Failed(int fd) const;
  // Waits until every line sent so far is written or dropped; false when
  // it stopped waiting first: bound (real time) passed, or giveUp said so.
  bool WaitWritten(std::optional<std::chrono::nanoseconds> bound = std::nullopt,
                   const std::function<bool()>& giveUp = {});

 private:
  void WriteLoop();
  // Writes bytes to fd whole; false once a write fails.
  static bool WriteWhole(int fd, const std::string& bytes);

  mutable std::mutex mutex_;
  std::condition_variable sent_;     // something to write, or the end
  std::condition_variable written_;  // the queue went empty
  std::deque<std::pair<int, std::string>> queue_;
  bool writing_ = false;  // a line taken off the queue is being written
  bool ending_ = false;
  std::set<int> failed_;
  std::thread thread_;
};

// Before a signal ends the process at once: the lines printed so far go
// out, unless the output takes none (another signal comes meanwhile, or
// bound of real time passes). A process without the program's writer has
// nothing waiting.
void SendOutputBeforeExit(std::optional<std::chrono::nanoseconds> bound = std::nullopt);

}  // namespace brivo::host
