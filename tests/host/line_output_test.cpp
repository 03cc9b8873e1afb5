// The program's output: a reader that takes nothing (a pager not
// scrolled) holds back no thread that prints; the lines wait and then
// arrive whole, in the order printed, standard output and error alike; a
// write that fails fails the stream, and OutputWritten says so.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <optional>
#include <utility>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/line_output.h"
#include "host/output_writer.h"
#include "tests/support/refused_threads.h"

namespace {

using brivo::host::LineOutput;
using brivo::host::OutputWriter;
using brivo::host::OutputWritten;

// A pipe a few KiB wide, full before anything is printed.
struct FullPipe {
  int ends[2] = {-1, -1};
  std::size_t filled = 0;
  FullPipe() {
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    fcntl(ends[1], F_SETPIPE_SZ, 4096);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const std::string chunk(512, 'x');
    for (ssize_t n; (n = write(ends[1], chunk.data(), chunk.size())) > 0;) filled += static_cast<std::size_t>(n);
    fcntl(ends[1], F_SETFL, 0);
  }
  ~FullPipe() {
    for (const int fd : ends)
      if (fd >= 0) close(fd);
  }
  // Everything the pipe gives until its writers are gone, the filling left out.
  std::string ReadAll() {
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      all.append(buffer, static_cast<std::size_t>(n));
    }
    return all.substr(std::min(filled, all.size()));
  }
};

// What each thread prints, and the lines in the order they are expected.
std::vector<std::string> PrintLines(std::ostream& out, std::ostream& err, int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::ostream& to = i % 3 == 0 ? err : out;
    const std::string line = (i % 3 == 0 ? "error " : "line ") + std::to_string(i);
    to << line << "\n";
    if (i % 10 == 0) to << std::flush;
    lines.push_back(line);
  }
  return lines;
}

TEST(LineOutput, AReaderThatTakesNothingHoldsBackOnlyTheLines) {
  FullPipe pipe;
  ASSERT_GT(pipe.filled, 0u);
  std::vector<std::string> expected;
  {
    OutputWriter writer;
    LineOutput outLines(writer, pipe.ends[1]);
    LineOutput errLines(writer, pipe.ends[1]);
    std::ostream out(&outLines);
    std::ostream err(&errLines);
    // 4,000 lines into a full pipe: printing them never waits for it (a
    // blocked print would never return, so the guard only ends a fault).
    auto printed = std::async(std::launch::async, [&] { return PrintLines(out, err, 4000); });
    ASSERT_EQ(printed.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "printing waited for the reader";
    expected = printed.get();
    EXPECT_TRUE(out.good());
    // The reader comes; the writer's end closes once every line is out.
    std::string got;
    std::thread reader([&] { got = pipe.ReadAll(); });
    EXPECT_TRUE(OutputWritten(out));
    EXPECT_TRUE(OutputWritten(err));
    close(std::exchange(pipe.ends[1], -1));
    reader.join();
    std::string joined;
    for (const std::string& line : expected) joined += line + "\n";
    EXPECT_EQ(got, joined);
  }
}

TEST(LineOutput, AFailedWriteFailsTheStreamAndIsToldForCertain) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  for (const bool threads : {true, false}) {
    SCOPED_TRACE(threads ? "with its writer's thread" : "without a thread");
    std::optional<testsupport::RefusedThreads> refused;
    if (!threads) refused.emplace([] { return EAGAIN; });
    OutputWriter writer;
    refused.reset();
    LineOutput lines(writer, full);
    std::ostream out(&lines);
    out << "lost\n";
    EXPECT_FALSE(OutputWritten(out));
    out << "also lost\n";
    EXPECT_FALSE(out.good());
  }
  close(full);
}

TEST(LineOutput, APartLineGoesOutOnAFlushAndOtherwiseWaitsForItsEnd) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  const auto readNow = [&] {
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    return got;
  };
  {
    OutputWriter writer;
    LineOutput lines(writer, ends[1]);
    std::ostream out(&lines);
    out << "[###---] 1/2";
    writer.WaitWritten();
    EXPECT_EQ(readNow(), "");
    EXPECT_TRUE(OutputWritten(out));
    EXPECT_EQ(readNow(), "[###---] 1/2");
    out << "\r[######] 2/2\n";
    EXPECT_TRUE(OutputWritten(out));
    EXPECT_EQ(readNow(), "\r[######] 2/2\n");
  }
  close(ends[0]);
  close(ends[1]);
}

// A stream that is no program output is only flushed.
TEST(LineOutput, OutputWrittenOfAnyOtherStreamIsItsFlush) {
  std::ostringstream text;
  text << "x";
  EXPECT_TRUE(OutputWritten(text));
  text.setstate(std::ios::badbit);
  EXPECT_FALSE(OutputWritten(text));
}

}  // namespace
