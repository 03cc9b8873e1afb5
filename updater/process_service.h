#pragma once
// The process functions the updater needs: open the running client so it
// can be ended, start the client again, and its own process ID.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnex {

// The client's program file: a name within its folder held open, and its
// path for naming only. It is never looked up by that path.
struct ProgramAt {
  int folder;
  std::string name;
  std::string path;
};

struct ProcessUsers {
  uid_t real = 0;
  uid_t effective = 0;
};

// An opened process that may be ended.
class ProcessHandle {
 public:
  virtual ~ProcessHandle() = default;
  // Ends the process at once; false when that failed.
  virtual bool Terminate() = 0;
  // The users the process runs as; nothing when they cannot be read (it
  // has ended meanwhile).
  virtual std::optional<ProcessUsers> Users() const = 0;
};

class ProcessService {
 public:
  virtual ~ProcessService() = default;
  // The process with that ID when it still runs and its program file is
  // `program`; null otherwise (ended, never existed, or another program that
  // was given the ID later).
  virtual std::unique_ptr<ProcessHandle> OpenForTerminate(int32_t pid, const ProgramAt& program) = 0;
  // Starts the program with the arguments and does not wait for it to
  // end; 0 once it runs, else the system's reason it could not be started
  // (EACCES for a file no one may execute, the exec's own error). It
  // inherits no descriptor but standard input, output and error, and never
  // the archive password.
  virtual int32_t Start(const ProgramAt& program, const std::vector<std::string>& arguments) = 0;
  virtual int32_t CurrentProcessId() const = 0;
};

// The real processes of this machine.
ProcessService& SystemProcesses();

}  // namespace tarnex
