#pragma once
// A program run as a child process under a wall-clock bound, its standard
// output read a line at a time as it comes. Started with posix_spawn, so a
// threaded parent never forks; the child gets /dev/null for its standard
// input and error and no other descriptor of the parent. A child still
// running at the bound is killed; every child is reaped before the call
// returns, so none is left behind. A wait that gives no status (the parent
// ignores SIGCHLD, so the kernel reaped the child) says so; it is never
// read as an exit status.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace proc {

struct ChildEnd {
  enum class How {
    kExited,      // value: its exit status
    kSignal,      // value: the signal that ended it
    kTimedOut,    // killed at the wall-clock bound
    kNotStarted,  // value: the errno of the start
    kNoStatus,    // reaped without its status (value: the errno of the wait)
  };
  How how = How::kNotStarted;
  int value = 0;
};

// Runs program with args (args[0] included) and waits at most wall for it.
// line takes each line of its output without its line end; a line longer
// than 16 KiB is cut there.
ChildEnd RunBounded(const std::string& program, const std::vector<std::string>& args,
                    std::chrono::milliseconds wall, const std::function<void(std::string_view)>& line);

}  // namespace proc
