/*
 * Gathers printed bytes and hands them to the shared writer up to the last newline, keeping the
 * unfinished tail for the next print. A flush hands on the tail too, and waiting for the output
 * begins with such a flush. A failure the writer reports for the descriptor comes back as a stream
 * error at the next print or flush.
 */
#include "host/line_output.h"

#include <utility>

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
  if (writer_.Failed(fd_)) return 0;
  pending_.append(s, static_cast<std::size_t>(n));
  // With "ab\ncd" pending the newline is at 2, so three bytes go out and "cd" stays.
  const std::size_t end = pending_.rfind('\n');
  if (end != std::string::npos) {
    HandOn(end + 1);
  } else if (pending_.size() > kLongestHeld) {
    HandOn(pending_.size());
  }
  return n;
}

int LineOutput::sync() {
  const std::lock_guard lock(mutex_);
  HandOn(pending_.size());
  return writer_.Failed(fd_) ? -1 : 0;
}

bool LineOutput::WaitWritten() {
  if (sync() != 0) return false;
  // sync has released mutex_ by now, so other threads can go on printing during the wait.
  writer_.WaitWritten();
  return !writer_.Failed(fd_);
}

// Callers hold mutex_, which is not recursive, so it must not be locked here.
void LineOutput::HandOn(std::size_t size) {
  if (size == 0) return;
  if (size == pending_.size()) {
    writer_.Send(fd_, std::exchange(pending_, {}));
    return;
  }
  writer_.Send(fd_, pending_.substr(0, size));
  pending_.erase(0, size);
}

bool OutputWritten(std::ostream& out) {
  if (auto* lines = dynamic_cast<LineOutput*>(out.rdbuf())) {
    if (!lines->WaitWritten()) out.setstate(std::ios::badbit);
    return static_cast<bool>(out);
  }
  return static_cast<bool>(out.flush());
}

}  // namespace brivo::host
