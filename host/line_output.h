#pragma once
// The program's standard output and error: each line is handed to the
// program's writer whole as soon as it is printed (a flush hands on a line
// in progress too, as a progress bar's), so that a signal, or anything
// else that ends the process, loses no line a command printed and cuts
// none, and no thread that prints waits for a reader. A write that failed
// (a closed pipe, a full disk) fails the stream from then on, as the
// commands expect to see it; OutputWritten tells for certain. A line
// written in one piece stays whole whatever other threads write.

#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

#include "host/output_writer.h"

namespace brivo::host {

class LineOutput final : public std::streambuf {
 public:
  LineOutput(OutputWriter& writer, int fd) : writer_(writer), fd_(fd) {}
  // Every line printed so far written; false when a write failed.
  bool WaitWritten();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  // Hands on the first size bytes of what is pending.
  void HandOn(std::size_t size);

  OutputWriter& writer_;
  int fd_;
  std::mutex mutex_;  // guards what follows
  std::string pending_;
};

// Flushes out and, where it is the program's output, waits until what it
// printed is written: false when it could not be (nobody reads it, the
// disk is full). A command that tells how it ended asks this first.
bool OutputWritten(std::ostream& out);

}  // namespace brivo::host
