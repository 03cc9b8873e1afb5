#include "tests/host/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "host/commands.h"

#include "tests/support/temp_dir.h"

extern char** environ;

namespace hosttest {

BrivoArgv::BrivoArgv(const std::vector<std::string>& args) : words_{BRIVO_PROGRAM} {
  words_.insert(words_.end(), args.begin(), args.end());
  for (std::string& word : words_) pointers_.push_back(word.data());
  pointers_.push_back(nullptr);
}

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
  BrivoArgv raw(args);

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

StartedProgram::StartedProgram(const std::string& scratch, const std::vector<std::string>& args,
                               const std::string& stdoutPath)
    : scratch_(scratch), stdoutPath_(stdoutPath), pid_(Spawn(scratch, args, "", stdoutPath)) {}

StartedProgram::~StartedProgram() {
  if (pid_ > 0) Wait();
}

ProgramResult StartedProgram::Wait() {
  const ProgramResult result = Collect(pid_, scratch_, stdoutPath_);
  pid_ = -1;
  return result;
}

namespace {

// Whether sig waits, not yet taken, for the process or any of its threads.
bool SignalPending(pid_t pid, int sig) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const unsigned long long bit = 1ULL << (sig - 1);
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("ShdPnd:", 0) != 0 && line.rfind("SigPnd:", 0) != 0) continue;
    if (std::stoull(line.substr(line.find(':') + 1), nullptr, 16) & bit) return true;
  }
  return false;
}

}  // namespace

void SignalTwice(pid_t pid, int sig) {
  ::kill(pid, sig);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (SignalPending(pid, sig) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::kill(pid, sig);
}

ProgramResult RunProgramAs(unsigned uid, unsigned gid, const std::string& scratch,
                           const std::vector<std::string>& args) {
  const std::string out = scratch + "/stdout.txt", err = scratch + "/stderr.txt";
  BrivoArgv raw(args);
  const int inFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ProgramResult result;
  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls that are safe after fork in a process with threads.
    if (dup2(inFd, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) _exit(126);
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(126);
    execve(raw[0], raw.data(), environ);
    _exit(127);
  }
  for (const int fd : {inFd, outFd, errFd}) close(fd);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = testsupport::ReadFileBytes(out);
  result.err = testsupport::ReadFileBytes(err);
  return result;
}

Outcome RunInProcess(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = brivo::host::RunBrivo(args, out, err);
  return {code, out.str(), err.str()};
}

Outcome RunInProcess(const std::vector<std::string>& args, const std::string& input) {
  std::istringstream in(input);
  std::streambuf* const saved = std::cin.rdbuf(in.rdbuf());
  const Outcome o = RunInProcess(args);
  std::cin.rdbuf(saved);
  std::cin.clear();
  return o;
}

void AddDatabaseParameters(const std::string& base, const std::vector<std::pair<std::string, std::string>>& parameters) {
  const std::string path = base + "/Config/Brivo.xml";
  std::string config = testsupport::ReadFileBytes(path);
  const std::size_t end = config.find("</database>");
  ASSERT_NE(end, std::string::npos) << config;
  std::string added;
  for (const auto& [name, value] : parameters) {
    added += "  <parameter name=\"" + name + "\" value=\"" + value + "\"/>\n  ";
  }
  config.insert(end, added);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << config;
}

}  // namespace hosttest
