#include "platform/process/process_identity.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

namespace proc {
namespace {

// The first line of a small system file, without blanks around it.
std::string FirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
}

}  // namespace

// Neither changes while the process runs: read once.
std::string ThisBoot() {
  static const std::string boot = [] {
    const std::string id = FirstLine("/proc/sys/kernel/random/boot_id");
    if (id.empty()) return std::string();
    std::string machine = FirstLine("/etc/machine-id");
    if (machine.empty()) machine = FirstLine("/var/lib/dbus/machine-id");
    return machine + '/' + id;
  }();
  return boot;
}

std::string ThisProcessSpace() {
  static const std::string space = [] {
    char link[64] = {};
    const ssize_t n = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
    return n > 0 ? std::string(link, static_cast<std::size_t>(n)) : std::string();
  }();
  return space;
}

std::optional<long long> ProcessStart(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) return std::nullopt;
  const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The command name in parentheses may hold blanks and parentheses; the
  // fields after its last ')' start with the state (field 3), so the start
  // time (field 22) is the 20th of them.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int i = 0; i < 20; ++i) {
    if (!(fields >> field)) return std::nullopt;
  }
  long long start = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), start);
  if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return start;
}

bool ProcessGone(pid_t pid, long long start) {
  if (pid <= 0) return false;
  if (const std::optional<long long> now = ProcessStart(pid)) return *now != start;
  // No stat to read: gone only when the kernel says no such process.
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace proc
