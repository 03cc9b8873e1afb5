#pragma once
// Runs brivo as a user would, with its output captured: the built program,
// or its commands in this process.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace hosttest {

// The built program with the arguments, as exec and posix_spawn take them.
class BrivoArgv {
 public:
  explicit BrivoArgv(const std::vector<std::string>& args);
  BrivoArgv(const BrivoArgv&) = delete;
  BrivoArgv& operator=(const BrivoArgv&) = delete;
  char* operator[](std::size_t i) const { return pointers_[i]; }
  char** data() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

struct ProgramResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the program with the arguments; stdinText is its standard input.
// scratch is a folder for the captured streams; stdoutPath, when given,
// takes the standard output instead (say /dev/full).
ProgramResult RunProgram(const std::string& scratch, const std::vector<std::string>& args,
                         const std::string& stdinText = "", const std::string& stdoutPath = "");

// RunProgram by another account: the process becomes uid and gid before
// it starts brivo (which only root may ask). The captured streams are opened
// by this process.
ProgramResult RunProgramAs(unsigned uid, unsigned gid, const std::string& scratch,
                           const std::vector<std::string>& args);

// The program started as RunProgram starts it, for a test that acts on it
// while it runs (signals); waited for at the end.
class StartedProgram {
 public:
  // stdoutPath, when given, takes the standard output (a FIFO the test reads).
  StartedProgram(const std::string& scratch, const std::vector<std::string>& args,
                 const std::string& stdoutPath = "");
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  pid_t pid() const { return pid_; }
  // Waits for the end; once.
  ProgramResult Wait();

 private:
  std::string scratch_;
  std::string stdoutPath_;
  pid_t pid_ = -1;
};

// Sends sig twice, the second once the first is taken off the program's
// pending signals: two sent at once while the first is still pending are one.
void SignalTwice(pid_t pid, int sig);

// brivo's commands run in this process, with their output captured.
struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};
Outcome RunInProcess(const std::vector<std::string>& args);
// The same with input as the commands' standard input.
Outcome RunInProcess(const std::vector<std::string>& args, const std::string& input);

// Adds parameters (name, value) to the database element of base's
// Config/Brivo.xml, as a user edits it: time-outs for a test.
void AddDatabaseParameters(const std::string& base, const std::vector<std::pair<std::string, std::string>>& parameters);

}  // namespace hosttest
