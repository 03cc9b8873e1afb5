// A download of a case whose folder holds symbolic links where its kept
// files belong, as the field shows it: the first page and the document are
// links to whole PDFs outside the case folder. Neither is taken for the
// download: the page is fetched and the document merged anew, each a
// regular file of the case folder, and the files the links lead to stay as
// they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/base_directory.h"
#include "tests/host/base_sql.h"
#include "tests/host/program_run.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& relative) {
  return testsupport::ReadFileBytes(testsupport::FixturePath("sites/" + relative));
}

// The pages of a PDF file, as pdfinfo reads them; -1 when it reads none.
int PageCount(const std::string& file) {
  const std::string command = "pdfinfo '" + file + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string output;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  ::pclose(pipe);
  const std::size_t at = output.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + 6);
}

TEST(FoundLinks, LinksWhereKeptFilesBelongAreFetchedAndMergedAnew) {
  testsupport::TempDir work, scratch, outside;
  const std::string base = work / "base";
  testsupport::FixtureServer server;
  brivo::host::InitBaseDirectory(base);
  for (const char* setting : {"USAppFTServer", "USImageServer"}) {
    hosttest::ExecInBase(base, "UPDATE SystemConfig SET Value = '" + server.Url("") + "' WHERE NameE = '" + setting +
                                   "'");
  }
  const std::string page = Fixture("us_patft/page.pdf");
  server.On({.path = "/netacgi/nph-Parser"}, testsupport::Reply::Ok(Fixture("us_appft/case.html")));
  server.On({.path = "/.aiw"}, testsupport::Reply::Ok(Fixture("us_appft/viewer.html")));
  const std::string pages = "/fdd/21/2010/43/005/";
  for (const char* n : {"1", "2"}) {
    server.On({.path = pages + n + ".pdf"}, testsupport::Reply::Ok(page, "application/pdf"));
  }
  const hosttest::Outcome added =
      hosttest::RunInProcess({"case", "add", "--base", base, "--site", "31", "--pub", "20100054321"});
  ASSERT_EQ(added.code, 0) << added.err;
  const std::string id = hosttest::ValueInBase(base, "SELECT ID FROM CaseInfo");
  const std::string download = base + "/Cases/" + id + "/Download";

  // Whole PDFs of another document, outside the case folder.
  const std::string firstTarget = outside.Write("first.pdf", page);
  const std::string documentTarget = outside.Write("document.pdf", page);
  fs::create_directories(download + "/Pages");
  fs::create_symlink(firstTarget, download + "/Pages/000001.pdf");
  fs::create_symlink(documentTarget, download + "/Doc.pdf");

  const hosttest::Outcome run = hosttest::RunInProcess({"download", "--base", base, "--all", "--items", "doc"});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(hosttest::ValueInBase(base, "SELECT DownloadStatusID || '|' || DocStatusID FROM CaseInfo"), "8|1");
  std::vector<std::string> asked;
  for (const auto& request : server.Requests()) asked.push_back(request.path);
  EXPECT_NE(std::find(asked.begin(), asked.end(), pages + "1.pdf"), asked.end()) << "the first page was not fetched";
  for (const char* name : {"/Pages/000001.pdf", "/Doc.pdf"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(download + name))) << name << " is no regular file";
  }
  // The document is the merge of the two pages fetched, not the one linked.
  ASSERT_GT(PageCount(firstTarget), 0);
  EXPECT_EQ(PageCount(download + "/Doc.pdf"), 2 * PageCount(firstTarget));
  EXPECT_EQ(testsupport::ReadFileBytes(firstTarget), page);
  EXPECT_EQ(testsupport::ReadFileBytes(documentTarget), page);
}

}  // namespace
