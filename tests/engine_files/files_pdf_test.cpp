#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <regex>

#include "common/common_main.h"
#include "engine/files/pdf_builders.h"
#include "engine/runtime/file_write_failure.h"
#include "tests/engine_files/files_fixture.h"
#include "tests/support/alloc/failing_allocations.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using filestest::CommandOutput;

struct Outline {
  std::string title;
  int page;
  bool operator==(const Outline&) const = default;
};

void PrintTo(const Outline& o, std::ostream* os) { *os << o.title << "@" << o.page; }

int PageCount(const std::string& pdf) {
  const std::string info = CommandOutput("pdfinfo '" + pdf + "' 2>/dev/null");
  std::smatch m;
  return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

bool QpdfCheck(const std::string& pdf) {
  return !CommandOutput("qpdf --check '" + pdf + "' 2>&1").empty();
}

// Top-level bookmarks with the page each one opens, as qpdf reads them.
std::vector<Outline> Outlines(const std::string& pdf) {
  const std::string json = CommandOutput("qpdf --json=2 --json-key=outlines '" + pdf + "'");
  std::vector<Outline> out;
  const std::regex entry(R"re("destpageposfrom1":\s*(\d+)[\s\S]*?"title":\s*"([^"]*)")re");
  for (std::sregex_iterator it(json.begin(), json.end(), entry), end; it != end; ++it) {
    out.push_back({(*it)[2], std::stoi((*it)[1])});
  }
  return out;
}

class FilesPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = korm::CreateCommonMain(dir.path(), "App", dir.path());
    ctx->g_UnAttendedExecution = true;
    filestest::WriteJpeg(dir / "p1.jpg", 300, 400);
    filestest::WriteJpeg(dir / "p2.jpg", 400, 300);
    filestest::WritePdf(dir / "three.PDF", 3);
  }
  com::DictionaryRef Files(bool withPdf = true) {
    auto files = com::Dictionary::Create();
    files->Add(dir / "p1.jpg", "First");
    files->Add(dir / "p2.jpg", "Second");
    if (withPdf) files->Add(dir / "three.PDF", "Third");
    return files;
  }

  testsupport::TempDir dir;
  korm::CommonMainRef ctx;
  pdf::PdfToolkit pdf;
};

TEST_F(FilesPdf, ImageBecomesOneA4Page) {
  const std::string out = dir / "one.pdf";
  ASSERT_TRUE(brivo::ConvertImageToPDF(pdf, dir / "p1.jpg", out));
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_EQ(PageCount(out), 1);
  EXPECT_NE(CommandOutput("pdfinfo '" + out + "'").find("(A4)"), std::string::npos);
  EXPECT_EQ(pdf.SelectedDocument(), 0);  // the working document is gone

  EXPECT_FALSE(brivo::ConvertImageToPDF(pdf, dir / "missing.jpg", dir / "bad.pdf"));
  EXPECT_FALSE(fs::exists(dir / "bad.pdf"));
}

TEST_F(FilesPdf, MergeOnePageBookmarkPerFile) {
  const std::string out = dir / "merged.pdf";
  ASSERT_TRUE(brivo::MergeFilestoPDF(pdf, Files().get(), out, false, nullptr));
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_EQ(PageCount(out), 5);
  EXPECT_EQ(Outlines(out), (std::vector<Outline>{{"First", 1}, {"Second", 2}, {"Third", 3}}));

  const std::string front = dir / "front.pdf";
  ASSERT_TRUE(brivo::MergeFilestoPDF(pdf, Files().get(), front, true, nullptr));
  EXPECT_EQ(PageCount(front), 3);
  EXPECT_EQ(Outlines(front), (std::vector<Outline>{{"First", 1}, {"Second", 2}, {"Third", 3}}));
}

TEST_F(FilesPdf, MergeStartingWithAPdf) {
  auto files = com::Dictionary::Create();
  files->Add(dir / "three.PDF", "Doc");
  files->Add(dir / "p1.jpg", "Pic");
  const std::string out = dir / "merged.pdf";
  ASSERT_TRUE(brivo::MergeFilestoPDF(pdf, files.get(), out, false, nullptr));
  EXPECT_EQ(PageCount(out), 4);
  EXPECT_EQ(Outlines(out), (std::vector<Outline>{{"Doc", 1}, {"Pic", 4}}));
}

TEST_F(FilesPdf, MergeBookmarksFromADictionary) {
  auto marks = com::Dictionary::Create();
  marks->Add("Claims", 2);
  marks->Add("Drawings", "5");
  marks->Add("Beyond", 6);
  const std::string out = dir / "merged.pdf";
  ASSERT_TRUE(brivo::MergeFilestoPDF(pdf, Files().get(), out, false, marks.get()));
  EXPECT_EQ(PageCount(out), 5);
  EXPECT_EQ(Outlines(out), (std::vector<Outline>{{"Claims", 2}, {"Drawings", 5}}));
}

TEST_F(FilesPdf, FailedMergeWritesNothing) {
  EXPECT_FALSE(brivo::MergeFilestoPDF(pdf, nullptr, dir / "none.pdf", false, nullptr));
  EXPECT_FALSE(fs::exists(dir / "none.pdf"));

  auto files = Files(false);
  files->Add(dir / "missing.pdf", "Gone");
  const std::string out = dir / "merged.pdf";
  EXPECT_FALSE(brivo::MergeFilestoPDF(pdf, files.get(), out, false, nullptr));
  EXPECT_FALSE(fs::exists(out));

  // An earlier document at the path stays whole.
  ASSERT_TRUE(brivo::MergeFilestoPDF(pdf, Files(false).get(), out, false, nullptr));
  EXPECT_FALSE(brivo::MergeFilestoPDF(pdf, files.get(), out, false, nullptr));
  EXPECT_EQ(PageCount(out), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 5);  // no leftovers
  EXPECT_EQ(pdf.SelectedDocument(), 0);
}

TEST_F(FilesPdf, TextOverManyPagesWithCjk) {
  std::string text;
  for (int i = 1; i <= 150; ++i) {
    text += "第" + std::to_string(i) + "段：专利权利要求书，一种图像处理方法 claim text line.<br>";
  }
  const std::string out = dir / "claims.pdf";
  ASSERT_TRUE(brivo::AddHtmlTexttoPDF(pdf, text, "Claims", out));
  EXPECT_TRUE(QpdfCheck(out));
  const int pages = PageCount(out);
  ASSERT_GE(pages, 2);
  std::vector<Outline> expected;
  for (int k = 1; k <= pages; ++k) expected.push_back({"Claims_" + std::to_string(k), k});
  EXPECT_EQ(Outlines(out), expected);
  const std::string first = CommandOutput("pdftotext -f 1 -l 1 -enc UTF-8 '" + out + "' -");
  EXPECT_NE(first.find("第1段：专利权利要求书"), std::string::npos) << first.substr(0, 200);
  const std::string last =
      CommandOutput("pdftotext -f " + std::to_string(pages) + " -l " + std::to_string(pages) + " '" + out + "' -");
  EXPECT_NE(last.find("第150段"), std::string::npos);
}

TEST_F(FilesPdf, EmptyTextKeepsTheEmptyPage) {
  const std::string out = dir / "empty.pdf";
  ASSERT_TRUE(brivo::AddHtmlTexttoPDF(pdf, "", "Claims", out));
  EXPECT_EQ(PageCount(out), 1);
  EXPECT_TRUE(Outlines(out).empty());
}

// A front page whose merge runs out of memory fails naming that cause, and
// nothing is left at its name; the case's line says so instead of a bare
// failed download.
TEST_F(FilesPdf, AMergeThatRunsOutOfMemoryNamesTheCause) {
  const std::string out = dir / "front.pdf";
  const com::DictionaryRef files = Files();
  int32_t cause = -1;
  testsupport::FailNextAllocations(1);
  const bool made = brivo::MergeFilestoPDF(pdf, files.get(), out, true, nullptr, &cause);
  testsupport::FailNextAllocations(0);
  EXPECT_FALSE(made);
  EXPECT_EQ(cause, ENOMEM);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(brivo::modCommon::FileWriteFailure(out, ENOMEM), out + " could not be made: out of memory.");
}

}  // namespace
