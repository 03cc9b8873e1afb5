#pragma once
// The program's standard output: each line goes out whole as soon as it is
// printed (a flush sends a line in progress too, as a progress bar's), to
// a terminal, a file or a pipe alike, so that a signal, or anything else
// that ends the process, loses no line a command printed and cuts none. A
// write that fails (a closed pipe, a full disk) fails the stream, as the
// commands expect to see it. A line written in one piece stays whole
// whatever other threads write.

#include <mutex>
#include <streambuf>
#include <string>

namespace brivo::host {

class LineOutput final : public std::streambuf {
 public:
  explicit LineOutput(int fd) : fd_(fd) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  // Writes the first size bytes of what is pending; false once a write failed.
  bool WriteOut(std::size_t size);

  int fd_;
  std::mutex mutex_;  // guards what follows
  std::string pending_;
  bool failed_ = false;
};

}  // namespace brivo::host
