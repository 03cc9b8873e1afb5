#include "tests/host/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "host/commands.h"

#include "tests/support/temp_dir.h"

extern char** environ;

namespace hosttest {

namespace {

// Starts the program with its streams in files under scratch (standard
// output in stdoutPath when given); -1 when it could not start.
pid_t Spawn(const std::string& scratch, const std::vector<std::string>& args, const std::string& stdinText,
            const std::string& stdoutPath) {
  const std::string in = scratch + "/stdin.txt", err = scratch + "/stderr.txt";
  const std::string out = stdoutPath.empty() ? scratch + "/stdout.txt" : stdoutPath;
  FILE* f = std::fopen(in.c_str(), "wb");
  if (f) {
    std::fwrite(stdinText.data(), 1, stdinText.size(), f);
    std::fclose(f);
  }
  std::vector<std::string> argv = {BRIVO_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  if (posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

ProgramResult Collect(pid_t pid, const std::string& scratch, const std::string& stdoutPath) {
  ProgramResult result;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (stdoutPath.empty()) result.out = testsupport::ReadFileBytes(scratch + "/stdout.txt");
  result.err = testsupport::ReadFileBytes(scratch + "/stderr.txt");
  return result;
}

}  // namespace

ProgramResult RunProgram(const std::string& scratch, const std::vector<std::string>& args,
                         const std::string& stdinText, const std::string& stdoutPath) {
  return Collect(Spawn(scratch, args, stdinText, stdoutPath), scratch, stdoutPath);
}

StartedProgram::StartedProgram(const std::string& scratch, const std::vector<std::string>& args)
    : scratch_(scratch), pid_(Spawn(scratch, args, "", "")) {}

StartedProgram::~StartedProgram() {
  if (pid_ > 0) Wait();
}

ProgramResult StartedProgram::Wait() {
  const ProgramResult result = Collect(pid_, scratch_, "");
  pid_ = -1;
  return result;
}

Outcome RunInProcess(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = brivo::host::RunBrivo(args, out, err);
  return {code, out.str(), err.str()};
}

}  // namespace hosttest
