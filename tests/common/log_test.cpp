#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <thread>
#include <vector>

#include "common/common_main.h"
#include "common/file_handle.h"
#include "common/user.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_file.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::FakeClock;
using testsupport::LocalTime;
using testsupport::ReadFileBytes;
using testsupport::ScopedClock;
using testsupport::TempDir;

std::string Utf16Le(std::string_view ascii) {
  std::string out;
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sink = std::make_shared<testsupport::RecordingSink>();
    korm::SetMessageSink(sink);
    ctx = std::make_shared<korm::clsCommonMain>();
    ctx->Init(base.path(), "App", "");  // no configuration: every level logged
    ctx->g_User = std::make_shared<korm::clsUser>();
    ctx->g_User->ID = "U1";
  }
  void TearDown() override { korm::SetMessageSink(nullptr); }

  TempDir base;
  FakeClock clock{LocalTime(2024, 1, 31, 23, 59, 58)};
  ScopedClock scoped{clock};
  std::shared_ptr<testsupport::RecordingSink> sink;
  std::shared_ptr<korm::clsCommonMain> ctx;
};

TEST_F(LogTest, NewFileHasMarkAndCrLfAndDayRollsOver) {
  std::string project = "Prj";
  ctx->WriteLog("one", project, false);
  ctx->WriteLog("two", project, false);
  const std::string day1 = base / "LogFile/ErrlogPrj20240131.log";
  EXPECT_EQ(ReadFileBytes(day1), "\xFF\xFE" + Utf16Le("one\r\ntwo\r\n"));
  clock.Advance(std::chrono::seconds(3));  // past midnight
  ctx->WriteLog("three", project, false);
  EXPECT_EQ(ReadFileBytes(base / "LogFile/ErrlogPrj20240201.log"), "\xFF\xFE" + Utf16Le("three\r\n"));
  EXPECT_EQ(ReadFileBytes(day1).size(), 2 + 2 * 10u);
}

// What a test reads as the log of the run it made is that run's, on
// whatever day it runs: a run that crossed midnight is read whole, its
// first day first, and a project whose name starts alike is not read.
TEST_F(LogTest, ARunsLogIsReadWholeAcrossMidnight) {
  std::string project = "Prj";
  ctx->WriteLog("before midnight", project, false);
  clock.Advance(std::chrono::seconds(3));
  ctx->WriteLog("after midnight", project, false);
  ctx->WriteLog("another project", "PrjOther", false);
  EXPECT_EQ(testsupport::ReadRunLog(base.path(), "Prj"), "before midnight\r\nafter midnight\r\n");
  EXPECT_EQ(testsupport::DailyLogFiles(base / "LogFile", "Prj"),
            (std::vector<std::string>{base / "LogFile/ErrlogPrj20240131.log", base / "LogFile/ErrlogPrj20240201.log"}));
}

TEST_F(LogTest, NonAsciiTextIsWrittenAsUtf16) {
  ctx->WriteLog("\xE4\xB8\xAD", "P", false);  // U+4E2D
  EXPECT_EQ(ReadFileBytes(base / "LogFile/ErrlogP20240131.log"), std::string("\xFF\xFE\x2D\x4E\r\0\n\0", 8));
}

TEST_F(LogTest, ThreadsLoggingAtOnceLoseNoEntry) {
  // Each thread has its own context object, as engine threads do.
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      auto own = std::make_shared<korm::clsCommonMain>();
      own->Init(base.path(), "App", "");
      for (int i = 0; i < kLines; ++i) own->WriteLog("line", "P", false);
    });
  }
  for (auto& thread : threads) thread.join();
  const std::string bytes = ReadFileBytes(base / "LogFile/ErrlogP20240131.log");
  EXPECT_EQ(bytes.size(), 2 + kThreads * kLines * Utf16Le("line\r\n").size());
}

// Another process appending to the same log holds its lock for one entry:
// a line that meets it waits for its turn, a bounded time, instead of being
// lost. The pauses go through the process clock.
class LockReleasingClock : public FakeClock {
 public:
  using FakeClock::FakeClock;
  std::optional<int> releaseAfter;  // pauses; nothing: never
  korm::FileHandle* holder = nullptr;
  int pauses = 0;
  void Sleep(std::chrono::milliseconds duration) override {
    ++pauses;
    if (releaseAfter && pauses == *releaseAfter) holder->reset();
    FakeClock::Sleep(duration);
  }
};

TEST(LogLock, AnEntryWaitsForAnotherWritersTurnForABoundedTime) {
  const struct {
    const char* label;
    std::optional<int> releaseAfter;
    bool written;
  } cases[] = {{"released after three pauses", 3, true}, {"never released", std::nullopt, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir base;
    LockReleasingClock clock(LocalTime(2024, 1, 31, 12));
    const ScopedClock scoped(clock);
    auto ctx = std::make_shared<korm::clsCommonMain>();
    ctx->Init(base.path(), "App", "");
    ctx->WriteLog("first", "P", false);
    const std::string file = base / "LogFile/ErrlogP20240131.log";
    // Another writer's own open of the file, holding its lock.
    korm::FileHandle other(::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    ASSERT_TRUE(other.valid());
    ASSERT_EQ(::flock(other.get(), LOCK_EX), 0);
    clock.releaseAfter = c.releaseAfter;
    clock.holder = &other;
    const auto start = clock.Now();
    ctx->WriteLog("second", "P", false);
    EXPECT_EQ(ReadFileBytes(file), "\xFF\xFE" + Utf16Le(c.written ? "first\r\nsecond\r\n" : "first\r\n"));
    if (c.releaseAfter) {
      EXPECT_EQ(clock.pauses, *c.releaseAfter);
    }
    // The wait is short whoever holds the file.
    EXPECT_GT(clock.pauses, 0);
    EXPECT_LE(clock.Now() - start, std::chrono::seconds(1));
  }
}

// A hard link at the day's log name to someone else's read-only file: the
// entry is not written there, and the file's mode stays.
TEST_F(LogTest, ALogFileWithAnotherNameIsNeitherWrittenNorMadeWritable) {
  const std::string outside = base.Write("outside/kept", "kept");
  ASSERT_EQ(::chmod(outside.c_str(), 0444), 0);
  std::filesystem::create_directories(base / "LogFile");
  const std::string file = base / "LogFile/ErrlogP20240131.log";
  std::filesystem::create_hard_link(outside, file);
  ctx->WriteLog("entry", "P", false);
  EXPECT_EQ(ReadFileBytes(outside), "kept");
  struct stat st {};
  ASSERT_EQ(::stat(outside.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST_F(LogTest, EmptyProjectTakesTheAppName) {
  std::string project;
  ctx->WriteLog("x", project, false);
  EXPECT_EQ(project, "App");
  EXPECT_FALSE(ReadFileBytes(base / "LogFile/ErrlogApp20240131.log").empty());
}

TEST_F(LogTest, MissingBaseDirectoryDropsTheEntrySilently) {
  ctx->g_strBaseDirectory = base / "missing";
  EXPECT_NO_THROW(ctx->WriteLog("lost", "P", true));
  EXPECT_FALSE(std::filesystem::exists(base / "missing"));
}

TEST_F(LogTest, ShowTipShowsABoxUnlessUnattended) {
  ctx->WriteLog("shown", "P", true);
  ASSERT_EQ(sink->boxes.size(), 1u);
  EXPECT_EQ(sink->boxes[0].prompt, "shown");
  EXPECT_EQ(sink->boxes[0].style, 48);
  EXPECT_EQ(sink->boxes[0].title, "MsgBox_Title_Error");
  ctx->WriteLog("quiet", "P", false);
  ctx->g_UnAttendedExecution = true;
  ctx->WriteLog("unattended", "P", true);
  EXPECT_EQ(sink->boxes.size(), 1u);
}

TEST_F(LogTest, CanLogComparesWithTheThreshold) {
  struct Case {
    int threshold, level;
    bool expected;
  };
  const Case cases[] = {{15, 2, false}, {0, 2, true}, {2, 2, true}, {20, 20, true}, {15, 15, true}, {4, 2, false}};
  for (const auto& c : cases) {
    ctx->g_LogLevel = c.threshold;
    EXPECT_EQ(ctx->CanLog(c.level), c.expected) << c.threshold << " " << c.level;
    EXPECT_TRUE(ctx->CanLog());
  }
}

TEST_F(LogTest, ErrorTextsWithoutLanguageFile) {
  EXPECT_EQ(ctx->GetErrString1("x", "F", "M"),
            "Err_Time2024-01-31 23:59:58\r\nErr_UserU1\r\nErr_Descriptionx\r\nErr_FunNameF\r\nErr_MoudleNameM\r\n");
  const com::ComError e(com::kObjectErrorBase + 10001, "KormDal.C.p", "desc");
  EXPECT_EQ(ctx->GetErrString(&e, "F", "M"),
            "Err_Time2024-01-31 23:59:58\r\nErr_UserU1\r\nErr_SourceKormDal.C.p\r\nErr_Number-2147211503\r\n"
            "Err_Descriptiondesc\r\nErr_FunNameF\r\nErr_MoudleNameM\r\n");
  EXPECT_EQ(ctx->GetErrDescription(&e, "F", "M"), "desc\r\nErr_FunNameF\r\nErr_MoudleNameM");
  EXPECT_EQ(ctx->GetErrString(nullptr, "F", "M"), "");
  EXPECT_EQ(ctx->GetErrDescription(nullptr, "F", "M"), "");
}

TEST_F(LogTest, ErrorTextLabelsComeFromTheLanguageTable) {
  base.Write("Resources/Language.xml", "<L><string id=\"Err_FunName\" value=\"Proc: \"/></L>");
  auto fresh = std::make_shared<korm::clsCommonMain>();
  fresh->Init(base.path(), "App", "");
  const com::ComError e(5, "S", "d");
  EXPECT_EQ(fresh->GetErrDescription(&e, "F", "M"), "d\r\nProc: F\r\nErr_MoudleNameM");
}

}  // namespace
