// The configuration file is replaced only by one that reads back: a
// password too long for its reader is refused, and a write that would leave
// a file no command reads keeps the old one.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <utility>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/base_directory.h"
#include "host/config_xml.h"
#include "tests/host/program_run.h"
#include "tests/support/temp_dir.h"

// Checks that Config/Brivo.xml changes completely or not at all, whether the writer is
// set-password, init or WriteConfigurationFile called directly. Failed writes are judged by
// comparing the file's bytes before and after, and by looking for files left beside it. Single
// writers run inside the test process; the test of simultaneous writers starts real processes,
// because there the file is shared between programs. For that TypingWriter holds a set-password at
// its prompt: wait until WaitsForInput is true, then Type, then Wait.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using hosttest::Outcome;

TEST(ConfigWrite, AnOverlongPasswordLeavesTheConfigurationAsItWas) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  const std::string config = base + "/Config/Brivo.xml";
  const std::string before = testsupport::ReadFileBytes(config);

  // The password comes in on standard input, ended by a line break. The command line is correct,
  // so the refusal gives code 1 and not the 2 of a usage error.
  const Outcome huge = hosttest::RunInProcess({"config", "set-password", "--base", base}, std::string(3000000, 'p') + "\n");
  EXPECT_EQ(huge.code, 1);
  EXPECT_NE(huge.err.find("the password is too long: 3000000 characters, at most 1024"), std::string::npos)
      << huge.err.substr(0, 300);
  EXPECT_EQ(testsupport::ReadFileBytes(config), before);
  // A command that reads the configuration still runs, so it is intact for its readers as well.
  EXPECT_EQ(hosttest::RunInProcess({"cases", "--base", base}).code, 0);

  // 1024 is the last length allowed. It has to be stored and, by the check after it, be readable
  // again.
  const Outcome bound = hosttest::RunInProcess({"config", "set-password", "--base", base}, std::string(1024, 'p') + "\n");
  EXPECT_EQ(bound.code, 0) << bound.err;
  EXPECT_EQ(hosttest::RunInProcess({"cases", "--base", base}).code, 0);
}

TEST(ConfigWrite, OnlyAFileThatReadsBackReplacesTheOldOne) {
  testsupport::TempDir work;
  const std::string file = work.Write("Brivo.xml", "<Config><database name=\"Default\"/></Config>");
  const std::string old = testsupport::ReadFileBytes(file);
  // Two separate reasons to keep the old file. "cut short" and "empty" are no complete XML, so
  // they fail even though the caller's check would pass. "<Config/>" is good XML, and there the
  // check alone turns it down.
  const struct {
    const char* name;
    std::string bytes;
    bool checkPasses;
    bool replaced;
  } cases[] = {
      {"cut short", "<Config><database name=\"Default\">", true, false},
      {"empty", "", true, false},
      {"not what was meant", "<Config/>", false, false},
      {"whole", "<Config><database name=\"Other\"/></Config>", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto write = [&] {
      // The last argument is the caller's own check on the document as read back; here it just
      // returns the row's answer.
      brivo::host::WriteConfigurationFile(file, c.bytes, [&](xmlDoc&) { return c.checkPasses; });
    };
    if (c.replaced) {
      EXPECT_NO_THROW(write());
      EXPECT_EQ(testsupport::ReadFileBytes(file), c.bytes);
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      // The mask leaves the permission bits, as st_mode also holds the file type. The file can
      // hold database passwords, so nobody but its owner may read it.
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    } else {
      try {
        write();
        ADD_FAILURE() << "written";
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot write the configuration file " + file), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("the old one is kept"), std::string::npos) << e.what();
      }
      // The exception says the old file is kept; this makes sure it is true.
      EXPECT_EQ(testsupport::ReadFileBytes(file), old);
    }
    // The name of the new text while it is being written. It must be gone after a failure as well
    // as after a success.
    EXPECT_FALSE(fs::exists(file + ".part"));
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 1);
  }
}

// A first write that fails does not speak of an old file.
TEST(ConfigWrite, AFirstWriteThatFailsKeepsNoOldFile) {
  testsupport::TempDir work;
  const std::string file = work / "Brivo.xml";
  try {
    // "<Config>" is not closed, so it cannot be read back, even with no check passed in.
    brivo::host::WriteConfigurationFile(file, "<Config>");
    ADD_FAILURE() << "written";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot write the configuration file " + file), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find("old one"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 0);
}

// A set-password started with its standard input on a pipe: it waits for
// the password as a user who types it does.
class TypingWriter {
 public:
  // Starts the program with its standard input on a pipe and its output in files under scratch, so
  // nobody has to drain the output while it runs. If the pipe cannot be made, both members stay at
  // -1 and the other methods find no process.
  TypingWriter(const std::string& scratch, const std::vector<std::string>& args) : scratch_(scratch) {
    int fds[2];
    // O_CLOEXEC keeps the write end out of processes started later. One that inherited it would
    // hold the pipe open, and this reader would not see the end of its input when the test closes
    // its own end.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    input_ = fds[1];
    hosttest::BrivoArgv raw(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made as descriptor 0 does not carry the close-on-exec flag, so it stays open in the
    // new program while the original closes.
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, (scratch + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (scratch + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, raw[0], &actions, nullptr, raw.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
  }
  // The input is closed first: a process still waiting for a password then reads the end of its
  // input and can finish, where waiting for it first could block for good.
  ~TypingWriter() {
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  // Whether the process now waits in a read of its standard input.
  bool WaitsForInput() const {
    // Linux shows here the system call a process is blocked in, its number followed by the
    // arguments in hex. On x86-64 number 0 is read, and the first argument 0x0 is standard input.
    // A process that is not blocked shows the single word "running", so the second extraction
    // fails and the answer is false.
    std::ifstream call("/proc/" + std::to_string(pid_) + "/syscall");
    std::string number, fd;
    return call >> number >> fd && number == "0" && fd == "0x0";
  }
  // May be called once: it closes the pipe after the line, and the exchange to -1 keeps the
  // destructor from closing the same descriptor number again.
  void Type(const std::string& line) {
    const std::string text = line + "\n";
    EXPECT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(std::exchange(input_, -1));
  }
  // Reads the two files after the process has ended, so they are complete. The exit code is filled
  // in for a normal exit alone, and pid_ is cleared so that the destructor does not wait a second
  // time.
  hosttest::ProgramResult Wait() {
    hosttest::ProgramResult result;
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    pid_ = -1;
    result.out = testsupport::ReadFileBytes(scratch_ + "/stdout.txt");
    result.err = testsupport::ReadFileBytes(scratch_ + "/stderr.txt");
    return result;
  }

 private:
  std::string scratch_;
  pid_t pid_ = -1;
  int input_ = -1;
};

// A link planted at the lock's path is neither followed nor taken for the
// lock: the write is refused, naming the lock file, and the link's target is
// never made.
TEST(ConfigWrite, ALinkAtTheLockIsNamedAndNotFollowed) {
  testsupport::TempDir work;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  const std::string config = base + "/Config/Brivo.xml";
  const std::string before = testsupport::ReadFileBytes(config);
  fs::remove(config + ".lock");
  // The target does not exist. Opening the link in the usual way to create a file would make it,
  // which is what the check on "elsewhere" would notice.
  fs::create_symlink(work / "elsewhere", config + ".lock");
  const Outcome o = hosttest::RunInProcess({"config", "set-password", "--base", base}, "secret\n");
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("cannot write the configuration file " + config + " (" + config + ".lock: "), std::string::npos)
      << o.err;
  // symlink_status looks at the path itself, so a link made there would be noticed too, even one
  // that points nowhere.
  EXPECT_FALSE(fs::exists(fs::symlink_status(work / "elsewhere")));
  EXPECT_EQ(testsupport::ReadFileBytes(config), before);
}

// Writers of one configuration at once, as separate processes: several
// set-password of two databases, all waiting for their passwords before
// any is typed, each store theirs (both passwords are there, every one says
// it stored its own); several inits of a new base directory all make it.
TEST(ConfigWrite, WritersAtOnceLoseNoChange) {
  testsupport::TempDir work;
  constexpr int kWriters = 8;
  const std::string base = work / "base";
  {
    // Sized before the threads start: each writes its own element, so they need no lock, and the
    // vector does not move under them.
    std::vector<hosttest::ProgramResult> results(kWriters);
    std::vector<std::thread> inits;
    for (int i = 0; i < kWriters; ++i) {
      const std::string scratch = work / ("init" + std::to_string(i));
      fs::create_directories(scratch);
      inits.emplace_back([&, i, scratch] { results[i] = hosttest::RunProgram(scratch, {"init", base}); });
    }
    for (std::thread& t : inits) t.join();
    for (const auto& r : results) EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  }
  const std::string config = base + "/Config/Brivo.xml";
  std::string text = testsupport::ReadFileBytes(config);
  const std::size_t end = text.find("</Config>");
  ASSERT_NE(end, std::string::npos) << text;
  text.insert(end, "  <database name=\"Second\" class=\"CSqliteDatabase\">\n"
                   "    <parameter name=\"name\" value=\"Data/Second.db\"/>\n  </database>\n");
  // The temporary stream is closed at the end of this statement, so init after it sees the whole
  // text.
  std::ofstream(config, std::ios::binary | std::ios::trunc) << text;
  brivo::host::InitBaseDirectory(base);

  std::vector<std::unique_ptr<TypingWriter>> writers;
  for (int i = 0; i < kWriters; ++i) {
    const std::string scratch = work / ("store" + std::to_string(i));
    fs::create_directories(scratch);
    // Held by pointer because a TypingWriter owns a descriptor and a process: a copy made when the
    // vector grows would close and wait for them too early.
    writers.push_back(std::make_unique<TypingWriter>(
        scratch, std::vector<std::string>{"config", "set-password", "--base", base, "--database",
                                          i % 2 == 0 ? "Default" : "Second"}));
  }
  for (const auto& w : writers) {
    // The limit ends the wait if a process fails before it asks for its password; the assertion
    // after it then reports that.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!w->WaitsForInput() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(w->WaitsForInput());
  }
  // Typed only when all are waiting. A process that wrote back a configuration it had read before
  // its password came would now drop what the others stored.
  for (int i = 0; i < kWriters; ++i) writers[i]->Type("secret" + std::to_string(i));
  for (auto& w : writers) {
    const hosttest::ProgramResult r = w->Wait();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("stored"), std::string::npos) << r.out;
  }
  const std::string stored = testsupport::ReadFileBytes(config);
  for (const char* database : {"Default", "Second"}) {
    const std::size_t element = stored.find(std::string("<database name=\"") + database + "\"");
    ASSERT_NE(element, std::string::npos) << stored;
    // Searched from the element onward, so it may find the other database's password or nothing.
    // Both fail the comparison: the first lies behind this element's end tag, and npos is larger
    // than any position. Which of the four passwords for a database came last is left open.
    const std::size_t password = stored.find("<parameter name=\"password\"", element);
    EXPECT_LT(password, stored.find("</database>", element)) << database << "\n" << stored;
  }
  // The lock file may stay, but no partly written file may be left over from any of the writers.
  for (const auto& entry : fs::directory_iterator(base + "/Config")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "Brivo.xml" || name == "Brivo.xml.lock" || name == "Upgrade.Config") << name;
  }
}

}  // namespace
