#include "checker/report.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "checker/check_protocol.h"

namespace brivo::check {

void Say(std::string_view tag, std::string_view text) {
  const std::string line = Line(tag, text);
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the host is gone: nothing more to tell
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace brivo::check
