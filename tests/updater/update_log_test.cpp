// The updater's daily log: what stands at its name is never written through
// or waited on, and no name from outside can forge an entry for a reader
// that ends lines at any line break of Unicode.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fake_clock.h"
#include "tests/support/log_file.h"
#include "tests/updater/updater_world.h"
#include "updater/command_line.h"
#include "updater/updater_log.h"

namespace {

namespace fs = std::filesystem;
using updatertest::World;

// A link or a hard link to another's read-only file, or a FIFO no one reads,
// at the log's name: the run ends, and the file the link points at stays as
// it was, its mode too.
TEST(UpdaterLogFile, IsNeverWrittenThroughALinkNorWaitedOnAsAFifo) {
  enum class AtTheName { kLinkToReadOnlyFile, kHardLinkToReadOnlyFile, kFifo, kLinkToFifo };
  for (const AtTheName at : {AtTheName::kLinkToReadOnlyFile, AtTheName::kHardLinkToReadOnlyFile, AtTheName::kFifo,
                             AtTheName::kLinkToFifo}) {
    SCOPED_TRACE(static_cast<int>(at));
    World w;
    const std::string outside = w.folder.dir().Write("outside/kept", "kept");
    ASSERT_EQ(::chmod(outside.c_str(), 0444), 0);
    const std::string fifo = w.folder / "outside/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // The run's day, whatever day the test runs on: the world's clock
    // stands there through the run.
    w.clock.Set(testsupport::LocalTime(2026, 1, 15, 12));
    const std::string log = w.folder / "ErrlogTarnex20260115.log";
    switch (at) {
      case AtTheName::kLinkToReadOnlyFile: fs::create_symlink(outside, log); break;
      case AtTheName::kHardLinkToReadOnlyFile: fs::create_hard_link(outside, log); break;
      case AtTheName::kFifo: ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0); break;
      case AtTheName::kLinkToFifo: fs::create_symlink(fifo, log); break;
    }
    // The archive is missing: the run only logs that.
    EXPECT_EQ(tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes), tarnex::kExitNothingApplied);
    EXPECT_EQ(testsupport::ReadFileBytes(outside), "kept");
    struct stat st {};
    ASSERT_EQ(::stat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    ASSERT_EQ(::lstat(log.c_str(), &st), 0);
    EXPECT_EQ(at == AtTheName::kFifo, S_ISFIFO(st.st_mode));
    // The run met the name on its own day: it wrote no other day's log.
    EXPECT_EQ(testsupport::DailyLogFiles(w.folder.dir().path(), "Tarnex"), std::vector<std::string>{log});
  }
}

TEST(UpdaterLogFile, NamesShowEveryLineBreakAndControlCharacterEscaped) {
  const struct {
    const char* label;
    std::string name;
    std::string logged;
  } cases[] = {
      {"plain", "update.rar", "update.rar"},
      {"letters beyond ASCII", "Aktualisierung-\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80.rar",
       "Aktualisierung-\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80.rar"},
      {"C0 controls and DEL", "a\r\n\x1B\x7F", "a\\x0D\\x0A\\x1B\\x7F"},
      {"next line", "a\xC2\x85z", "a\\xC2\\x85z"},
      {"other C1 controls", "\xC2\x80\xC2\x9B\xC2\x9F", "\\xC2\\x80\\xC2\\x9B\\xC2\\x9F"},
      {"first letter after C1", "\xC2\xA0", "\xC2\xA0"},
      {"line and paragraph separators", "\xE2\x80\xA8\xE2\x80\xA9", "\\xE2\\x80\\xA8\\xE2\\x80\\xA9"},
      {"bytes that are no UTF-8", "\xFF\xC0\xAF\x85", "\\xFF\\xC0\\xAF\\x85"},
      {"a cut sequence", "a\xE2\x80", "a\\xE2\\x80"},
      {"an encoded surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(tarnex::LoggedName(c.name), c.logged) << c.label;
}

// The log as a reader that ends lines at CR, LF, NEL and the line and
// paragraph separators sees it: one "Finish Update" line, the real one.
TEST(UpdaterLogFile, NoNameForgesAnEntryForAReaderOfUnicodeLineBreaks) {
  updatertest::PasswordScope password(updatertest::kPassword);
  for (const std::string breakText : {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    World w;
    const std::string forged = breakText + "2026-12-15 08:00:00: Finish Update" + breakText;
    w.WriteArchive({{"x" + forged, "ab"}, {"client.bin", "new client"}});
    EXPECT_EQ(tarnex::Main("/p:" + w.client + " /r:" + w.archive, w.processes), tarnex::kExitApplied);
    int finishes = 0;
    for (const std::string& entry : w.folder.LogMessages()) {
      std::string line;
      for (size_t i = 0; i <= entry.size(); ++i) {
        const bool ends = i == entry.size() || entry.compare(i, 2, "\xC2\x85") == 0 ||
                          entry.compare(i, 3, "\xE2\x80\xA8") == 0 || entry.compare(i, 3, "\xE2\x80\xA9") == 0;
        if (!ends) {
          line += entry[i];
          continue;
        }
        finishes += line.ends_with("Finish Update");
        line.clear();
      }
    }
    EXPECT_EQ(finishes, 1) << ::testing::PrintToString(w.folder.LogMessages());
  }
}

}  // namespace
