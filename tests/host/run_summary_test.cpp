// The summary of a download as a user reads it: a case's error text shows
// its causes, not the report the engine keeps for its log, and is never cut
// in a word; a case that failed lists only the files this run wrote.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/runtime/adapter_state.h"
#include "host/base_directory.h"
#include "host/commands.h"
#include "tests/host/base_sql.h"
#include "tests/host/hooked_site.h"
#include "tests/host/program_run.h"
#include "tests/support/refused_threads.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kSite = 20;

using hosttest::Outcome;

Outcome Brivo(const std::vector<std::string>& args) { return hosttest::RunInProcess(args); }

class RunSummary : public ::testing::Test {
 protected:
  void SetUp() override {
    site.emplace(kSite);
    brivo::host::InitBaseDirectory(base);
    hosttest::ExecInBase(base, "UPDATE Site SET ItemInterval = '0' WHERE ID = " + std::to_string(kSite));
    const Outcome added = Brivo({"case", "add", "--base", base, "--site", std::to_string(kSite), "--pub", "WO2010123456"});
    ASSERT_EQ(added.code, 0) << added.err;
    id = added.out.substr(0, added.out.find('\n'));
  }

  std::optional<hosttest::HookedSite> site;
  testsupport::TempDir work;
  std::string base = work / "base";
  std::string id;
};

// The case fails with a text the engine stores cut at its limit, the
// procedure and module of a failed save inside it; its folder holds a page
// an earlier run wrote.
TEST_F(RunSummary, AFailedCaseShowsItsCausesAndThisRunsFiles) {
  const fs::path earlier = fs::path(base) / "Cases" / id / "Download" / "Page.htm";
  fs::create_directories(earlier.parent_path());
  std::ofstream(earlier) << "<html></html>";
  fs::last_write_time(earlier, fs::last_write_time(earlier) - std::chrono::hours(1));
  std::string words;
  while (words.size() < 600) words += "alpha beta gamma ";
  hosttest::SiteMoments moments;
  moments.loaded = [&words](int) {
    brivo::AdapterState& s = brivo::ThreadAdapterState();
    s.g_ret = 0;
    s.g_CaseInfo->SetErrInfo("Download basic information:the site answered nothing\r\nProcedure: saveObject\r\n"
                             "Module: CPersistenceBroker\r\nDownload full document:" + words);
  };
  site->At(moments);
  const Outcome o = Brivo({"download", "--base", base, id});
  site->At({});
  EXPECT_EQ(o.code, 1) << o.out << o.err;
  const std::size_t at = o.out.find("error: ");
  ASSERT_NE(at, std::string::npos) << o.out;
  const std::string shown = o.out.substr(at, o.out.find('\n', at) - at);
  EXPECT_TRUE(shown.starts_with("error: Download basic information:the site answered nothing Download full "
                                "document:alpha beta gamma"))
      << shown;
  EXPECT_EQ(shown.find("Procedure"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Module"), std::string::npos) << shown;
  ASSERT_TRUE(shown.ends_with("...")) << shown;
  const std::string kept = shown.substr(0, shown.size() - 3);
  EXPECT_TRUE(kept.ends_with(" alpha") || kept.ends_with(" beta") || kept.ends_with(" gamma")) << shown;
  EXPECT_NE(o.out.find("files: none"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("Page.htm"), std::string::npos) << o.out;
}

// A case's files are listed by the case's own names, no link followed: a
// link in the download folder by its name, not its target's path, and a
// download folder that is a link by its name, not as no files.
TEST_F(RunSummary, TheFilesListedAreTheCasesOwnNames) {
  const fs::path outside = fs::path(work.path()) / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "victim2.pdf") << "%PDF-1.4";
  const fs::path download = fs::path(base) / "Cases" / id / "Download";
  const struct {
    const char* label;
    std::function<void()> make;
    std::string listed;
  } rows[] = {
      {"a link in the download folder",
       [&] {
         fs::create_directories(download);
         fs::create_symlink("../../../outside/victim2.pdf", download / "Doc.pdf");
       },
       "    file: Download/Doc.pdf\n"},
      {"the download folder a link", [&] { fs::create_directory_symlink(outside, download); }, "    file: Download\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    fs::remove_all(fs::path(base) / "Cases" / id);
    fs::create_directories(download.parent_path());
    row.make();
    const Outcome o = Brivo({"download", "--base", base, id});
    EXPECT_EQ(o.code, 0) << o.out << o.err;
    EXPECT_NE(o.out.find(row.listed), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("files: none"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("victim2"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("outside"), std::string::npos) << o.out;
  }
}

// No adapter's thread can start (each is started from a worker's thread):
// the case ends in Error naming that as its own text, not a pointer to the log.
TEST_F(RunSummary, ACaseWhoseThreadCouldNotStartNamesIt) {
  const std::thread::id main = std::this_thread::get_id();
  const Outcome o = [&] {
    const testsupport::RefusedThreads refused(
        [main] { return std::this_thread::get_id() == main ? 0 : EAGAIN; });
    return Brivo({"download", "--base", base, id});
  }();
  EXPECT_EQ(o.code, 1) << o.out << o.err;
  EXPECT_NE(o.out.find("error: could not start a thread: Resource temporarily unavailable"), std::string::npos)
      << o.out;
  EXPECT_EQ(o.out.find("none recorded with the case"), std::string::npos) << o.out;
}

}  // namespace
