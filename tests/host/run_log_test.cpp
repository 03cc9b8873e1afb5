// The engine's log entries of one run, read back for the summary.

#include <gtest/gtest.h>

#include <filesystem>

#include "host/run_log.h"
#include "platform/text/utf16.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Utf16(const std::string& text) {
  const auto bytes = text::ToUtf16LeBytes(text);
  return std::string(bytes.begin(), bytes.end());
}

TEST(RunLog, EntriesWrittenDuringTheRunAsUtf8) {
  testsupport::TempDir log;
  log.Write("ErrlogBrivoServer20260101.log", Utf16("\xEF\xBB\xBFold entry\r\n\r\n"));
  const brivo::host::RunLog run(log.path());
  const std::string grown = testsupport::ReadFileBytes(log / "ErrlogBrivoServer20260101.log") +
                            Utf16("THREAD:7\r\n描述：无法创建对象\r\n\r\n");
  log.Write("ErrlogBrivoServer20260101.log", grown);
  log.Write("ErrlogBrivoBll20260101.log", Utf16("\xEF\xBB\xBFKey:{A} skipped\r\n\r\nsecond\r\nline\r\n"));
  log.Write("notes.txt", "not a log");

  const std::vector<std::string> entries = run.NewEntries();
  EXPECT_EQ(entries, (std::vector<std::string>{"Key:{A} skipped", "second\nline", "THREAD:7\n描述：无法创建对象"}));
}

TEST(RunLog, LinesForACase) {
  const std::vector<std::string> entries = {"engine a\nengine b", "case {A} failed\nbecause", "case {B} failed"};
  const std::vector<std::string> ids = {"{A}", "{B}", "{C}"};
  const struct {
    const char* id;
    std::size_t max;
    std::vector<std::string> lines;
  } cases[] = {
      {"{A}", 10, {"case {A} failed", "because"}},
      {"{B}", 10, {"case {B} failed"}},
      {"{C}", 10, {"engine a", "engine b"}},  // names no case: the engine's own failure
      {"{A}", 1, {"case {A} failed"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(brivo::host::LogLinesForCase(entries, c.id, ids, c.max), c.lines) << c.id;
  }
  EXPECT_TRUE(brivo::host::LogLinesForCase({"case {A} failed"}, "{C}", ids, 10).empty());
}

}  // namespace
