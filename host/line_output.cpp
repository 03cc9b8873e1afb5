#include "host/line_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace brivo::host {
namespace {

// A line in progress longer than this goes out in pieces.
constexpr std::size_t kLongestHeld = 64 * 1024;

}  // namespace

std::streambuf::int_type LineOutput::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(c) : c;
  const char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize LineOutput::xsputn(const char* s, std::streamsize n) {
  const std::lock_guard lock(mutex_);
  if (failed_) return 0;
  pending_.append(s, static_cast<std::size_t>(n));
  const std::size_t end = pending_.rfind('\n');
  if (end != std::string::npos) {
    WriteOut(end + 1);
  } else if (pending_.size() > kLongestHeld) {
    WriteOut(pending_.size());
  }
  return failed_ ? 0 : n;
}

int LineOutput::sync() {
  const std::lock_guard lock(mutex_);
  return !failed_ && WriteOut(pending_.size()) ? 0 : -1;
}

bool LineOutput::WriteOut(std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, pending_.data() + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // An output opened without blocking waits until it takes more.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd_, POLLOUT, 0};
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    failed_ = true;
    pending_.clear();
    return false;
  }
  pending_.erase(0, size);
  return true;
}

}  // namespace brivo::host
