#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bll/enums.h"
#include "engine/files/case_files.h"
#include "engine/files/html_page.h"
#include "tests/engine_files/files_fixture.h"
#include "tests/support/fixture_http.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using filestest::kCaseID;

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// The body comes decoded from the request object (content_coding_test
// serves it in every coding): the page file holds it as it lies.
TEST(FilesHtmlPage, BytesOfTextAndBody) {
  EXPECT_EQ(brivo::HtmlPageBytes("A专", Bytes("ignored")),
            (std::vector<uint8_t>{'A', 0, 0x13, 0x4E}));  // UTF-16LE, no byte-order mark
  const std::string page = "<html>\xE4\xB8\x93</html>";
  EXPECT_EQ(brivo::HtmlPageBytes("", Bytes(page)), Bytes(page));
}

TEST(FilesHtmlPage, WriteReplacesWholeOrNotAtAll) {
  testsupport::TempDir dir;
  const std::string folder = dir / "case/down";
  EXPECT_EQ(brivo::WriteHtmlPage(folder, "page.html", "", {}), brivo::HtmlPageWrite::kEmptyBody);
  EXPECT_FALSE(fs::exists(folder));

  fs::create_directory(dir / "case");
  ASSERT_EQ(brivo::WriteHtmlPage(folder, "page.html", "", Bytes("old")), brivo::HtmlPageWrite::kWritten);
  EXPECT_EQ(testsupport::ReadFileBytes(folder + "/page.html"), "old");

  ASSERT_EQ(brivo::WriteHtmlPage(folder, "page.html", "", Bytes("new page")), brivo::HtmlPageWrite::kWritten);
  EXPECT_EQ(testsupport::ReadFileBytes(folder + "/page.html"), "new page");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // no temporary left

  // A download folder whose parent is missing cannot be made.
  EXPECT_EQ(brivo::WriteHtmlPage(dir / "none/down", "page.html", "", Bytes("x")), brivo::HtmlPageWrite::kWriteFailed);
  EXPECT_EQ(brivo::WriteHtmlPage("", "page.html", "", Bytes("x")), brivo::HtmlPageWrite::kWriteFailed);
}

class FilesSaveHtmlPage : public ::testing::Test {
 protected:
  brivo::CaseFilesJob Job() { return brivo::CaseFilesJob{settings, *ip, 1, work, pdf, gdi}; }
  std::string PageFile() const { return settings.g_strElecBaseDir + kCaseID + "/down/page.html"; }

  testsupport::TempDir dir;
  brivo::DownloadSettings settings = filestest::MakeSettings(dir.path());
  std::shared_ptr<brivo::CaseInfo> ip = filestest::MakeCase();
  filestest::FakeCaseWork work;
  pdf::PdfToolkit pdf;
  brivo::clsGDIPlus gdi;
};

TEST_F(FilesSaveHtmlPage, NotRequestedDoesNothing) {
  work.requested = brivo::wtDownDoc;
  work.body = Bytes("page");
  auto job = Job();
  EXPECT_TRUE(brivo::SaveHtmlPage(job, "text"));
  EXPECT_TRUE(work.reports.empty());
  EXPECT_FALSE(fs::exists(PageFile()));
}

TEST_F(FilesSaveHtmlPage, SavesTextOrBody) {
  work.requested = brivo::wtSaveHtmlPage;
  work.body = Bytes("<p>gz</p>");
  auto job = Job();
  ASSERT_TRUE(brivo::SaveHtmlPage(job, ""));
  EXPECT_EQ(testsupport::ReadFileBytes(PageFile()), "<p>gz</p>");
  EXPECT_EQ(ip->HtmlStatusID(), "1");
  EXPECT_EQ(work.done, brivo::wtSaveHtmlPage);
  EXPECT_EQ(work.reports, std::vector<std::string>{"work16384"});
  EXPECT_TRUE(work.errors.empty());

  ASSERT_TRUE(brivo::SaveHtmlPage(job, "Ab"));
  EXPECT_EQ(testsupport::ReadFileBytes(PageFile()), std::string("A\0b\0", 4));
}

TEST_F(FilesSaveHtmlPage, EmptyBodyMarksTheError) {
  work.requested = brivo::wtSaveHtmlPage;
  auto job = Job();
  EXPECT_TRUE(brivo::SaveHtmlPage(job, "text"));
  EXPECT_FALSE(fs::exists(settings.g_strElecBaseDir + kCaseID));
  EXPECT_EQ(ip->HtmlStatusID(), "3");
  EXPECT_EQ(work.errors, (std::vector<std::string>{"16384:Err_GetPageDataReturnZeroByte", "16384:Err_Download"}));
}

TEST_F(FilesSaveHtmlPage, FailedWriteMarksTheError) {
  work.requested = brivo::wtSaveHtmlPage;
  work.body = Bytes("page");
  // A file where the base directory goes: no folder can be made under it.
  std::ofstream(dir / "in-the-way") << "a file";
  settings.g_strElecBaseDir = dir / "in-the-way/";
  auto job = Job();
  EXPECT_TRUE(brivo::SaveHtmlPage(job, ""));
  EXPECT_EQ(ip->HtmlStatusID(), "3");
  EXPECT_EQ(work.errors, (std::vector<std::string>{"16384:Err_SaveToFile", "16384:Err_Download"}));
}

TEST_F(FilesSaveHtmlPage, PauseAnswerStopsWithoutWriting) {
  work.requested = brivo::wtSaveHtmlPage;
  work.body = Bytes("page");
  work.reportAnswer = false;
  ip->SetHtmlStatusID("0");
  auto job = Job();
  EXPECT_FALSE(brivo::SaveHtmlPage(job, ""));
  EXPECT_FALSE(fs::exists(PageFile()));
  EXPECT_EQ(ip->HtmlStatusID(), "0");
  EXPECT_TRUE(work.errors.empty());
}

}  // namespace
