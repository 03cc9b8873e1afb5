// A download whose output nobody reads (a pager not scrolled, a terminal
// stopped by Ctrl-S): the first Ctrl-C still pauses every case at once, as
// the database rows show while the output is still unread; the lines wait
// and reach the reader whole once it reads, and the run ends with the
// signal's code.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/base_directory.h"
#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace {

using testsupport::WaitUntil;

std::string Fixture(const std::string& relative) {
  return testsupport::ReadFileBytes(testsupport::FixturePath("sites/" + relative));
}

// A FIFO whose pipe is full before the program opens it: its first line
// already waits for the reader.
class FullFifo {
 public:
  explicit FullFifo(std::string path) : path_(std::move(path)) {
    if (mkfifo(path_.c_str(), 0600) != 0) return;
    readEnd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writeEnd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (readEnd_ < 0 || writeEnd < 0) return;
    fcntl(writeEnd, F_SETPIPE_SZ, 4096);
    const std::string chunk(512, 'x');
    for (ssize_t n; (n = write(writeEnd, chunk.data(), chunk.size())) > 0;) filled_ += static_cast<std::size_t>(n);
    close(writeEnd);
    fcntl(readEnd_, F_SETFL, fcntl(readEnd_, F_GETFL) & ~O_NONBLOCK);
  }
  ~FullFifo() {
    if (readEnd_ >= 0) close(readEnd_);
    unlink(path_.c_str());
  }
  bool Ready() const { return readEnd_ >= 0 && filled_ > 0; }
  const std::string& Path() const { return path_; }
  // What the program wrote, read until it closes its end.
  std::string ReadAll() {
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = read(readEnd_, buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      all.append(buffer, static_cast<std::size_t>(n));
    }
    return all.substr(std::min(filled_, all.size()));
  }

 private:
  std::string path_;
  int readEnd_ = -1;
  std::size_t filled_ = 0;
};

// The first signal did nothing: the pause was posted to the thread held
// writing a line to the full pipe, and no case was paused until a second
// signal ended the run.
TEST(BlockedOutput, TheFirstSignalPausesEveryCaseWhateverTheOutputDoes) {
  testsupport::TempDir work, scratch;
  const std::string base = work / "base";
  brivo::host::InitBaseDirectory(base);
  testsupport::FixtureServer server;
  for (const char* setting : {"USAppFTServer", "USImageServer"})
    hosttest::ExecInBase(base,
                         "UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = '" + setting + "'");
  server.On({.path = "/.aiw"}, testsupport::Reply::Ok(Fixture("us_appft/viewer.html")));
  auto held = std::make_shared<testsupport::Gate>();
  server.On({.path = "/netacgi/nph-Parser"}, testsupport::Reply::Ok(Fixture("us_appft/case.html")).WaitFor(held));
  struct Opening {
    std::shared_ptr<testsupport::Gate> gate;
    ~Opening() { gate->Open(); }
  } opening{held};
  for (const char* pub : {"20100054321", "20100054322"}) {
    const hosttest::ProgramResult add =
        hosttest::RunProgram(scratch.path(), {"case", "add", "--base", base, "--site", "31", "--pub", pub});
    ASSERT_EQ(add.exitCode, 0) << add.err;
  }

  FullFifo fifo(work / "out.fifo");
  ASSERT_TRUE(fifo.Ready());
  hosttest::StartedProgram run(scratch.path(), {"download", "--base", base, "--all", "--items", "basic"},
                               fifo.Path());
  EXPECT_TRUE(WaitUntil([&] { return !server.Requests().empty(); }, std::chrono::seconds(30)))
      << "the run started no case";
  const auto states = [&] {
    return hosttest::ValueInBase(base, "SELECT GROUP_CONCAT(DownloadStatusID) FROM CaseInfo ORDER BY ID");
  };
  ::kill(run.pid(), SIGINT);
  // Paused while nobody has read a byte of the output.
  EXPECT_TRUE(WaitUntil([&] { return states() == "1,1"; }, std::chrono::seconds(30))) << states();
  // The reader comes: every line arrives, and the run ends as the signal asked.
  std::string out;
  std::thread reader([&] { out = fifo.ReadAll(); });
  const hosttest::ProgramResult result = run.Wait();
  reader.join();
  EXPECT_EQ(result.exitCode, 130) << result.err;
  EXPECT_NE(out.find("Interrupted: pausing every case..."), std::string::npos) << out;
  EXPECT_NE(out.find("Summary:"), std::string::npos) << out;
}

}  // namespace
