// The frame's document side on damaged answers as sites send them: which
// files open (truncated PDFs and pictures, a wrong stream length, a page
// that is no PDF), the page counts a page may give (huge, negative, not a
// number) under the page bound, the claim step of the work-item epilogue,
// and the page loop's requests for damaged pages (retried, then failed;
// a gzip header over a plain body leaves no file).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include "adapters/frame/documents.h"
#include "adapters/frame/file_claim.h"
#include "adapters/frame/front_page.h"
#include "adapters/frame/page_loop.h"
#include "adapters/frame/work_item.h"
#include "dal/state/library_state.h"
#include "platform/image/jpeg_encode.h"
#include "tests/adapters/site_rows.h"

namespace {

using namespace brivo;
using namespace brivo::adapters;

std::string Jpeg() {
  const auto bytes = img::EncodeJpeg(img::Bitmap::Create(40, 30, 3, 128), 80);
  return std::string(bytes.begin(), bytes.end());
}

std::string Pdf() { return adaptertest::SiteFixture("cprs", "claims.pdf"); }

// The PDF with every direct stream length three bytes too long.
std::string WrongStreamLength() {
  const std::string pdf = Pdf();
  std::string out;
  const std::regex length("/Length (\\d+)(?!\\s+\\d+\\s+R)");
  auto begin = std::sregex_iterator(pdf.begin(), pdf.end(), length);
  std::size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    out += pdf.substr(last, static_cast<std::size_t>(it->position()) - last);
    out += "/Length " + std::to_string(std::stoi((*it)[1]) + 3);
    last = static_cast<std::size_t>(it->position() + it->length());
  }
  return out + pdf.substr(last);
}

class FrameDocumentsTest : public adaptertest::SiteWorld {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = std::filesystem::path(DownloadFolder()) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  void SetBound(const std::string& value) {
    Exec("UPDATE SystemConfig SET Value = '" + value + "' WHERE NameE = 'DocPageBound'");
    korm::dal::ThreadState().g_SystemConfigCache.reset();
  }
};

TEST_P(FrameDocumentsTest, WhichFilesOpen) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  ASSERT_NE(WrongStreamLength(), Pdf());
  const std::string pdf = Pdf();
  const std::string jpeg = Jpeg();
  const struct {
    const char* label;
    const char* name;
    std::optional<std::string> bytes;  // none: no file
    FileKind kind;
    bool opens;
  } cases[] = {
      {"whole PDF", "a.pdf", pdf, FileKind::kPdf, true},
      {"whole PDF, any kind", "b.pdf", pdf, FileKind::kAny, true},
      {"PDF where a picture is due", "c.jpg", pdf, FileKind::kImage, false},
      {"PDF cut in half", "d.pdf", pdf.substr(0, pdf.size() / 2), FileKind::kPdf, false},
      {"PDF cut in half, any kind", "e.pdf", pdf.substr(0, pdf.size() / 2), FileKind::kAny, false},
      {"PDF without its last bytes", "f.pdf", pdf.substr(0, pdf.size() - 8), FileKind::kPdf, false},
      {"PDF with a wrong stream length", "g.pdf", WrongStreamLength(), FileKind::kPdf, false},
      {"an error page where a PDF is due", "h.pdf", "<html><body>busy</body></html>", FileKind::kPdf, false},
      {"an error page named as a PDF, any kind", "i.pdf", "<html><body>busy</body></html>", FileKind::kAny, false},
      {"an error page named as a picture, any kind", "j.tif", "<p>busy</p>", FileKind::kAny, false},
      {"a text page under its own name", "k.htm", "<p>text</p>", FileKind::kAny, true},
      {"empty file", "l.htm", "", FileKind::kAny, false},
      {"no file", "m.pdf", std::nullopt, FileKind::kAny, false},
      {"whole picture", "n.jpg", jpeg, FileKind::kImage, true},
      {"whole picture under another picture name, any kind", "o.tif", jpeg, FileKind::kAny, true},
      {"picture cut in half", "p.jpg", jpeg.substr(0, jpeg.size() / 2), FileKind::kImage, false},
      {"picture cut in half, any kind", "q.jpg", jpeg.substr(0, jpeg.size() / 2), FileKind::kAny, false},
  };
  for (const auto& c : cases) {
    const std::string path = c.bytes ? Write(c.name, *c.bytes) : DownloadFolder() + "/" + c.name;
    EXPECT_EQ(FileOpens(path, c.kind), c.opens) << c.label;
  }
}

TEST_P(FrameDocumentsTest, PageCountsUnderTheBound) {
  const struct {
    const char* label;
    const char* bound;  // the setting; "" keeps the default
    const char* text;
    std::optional<int32_t> count;
  } cases[] = {
      {"a count", "", "12", 12},
      {"blanks around it", "", " 7\r\n", 7},
      {"none", "", "0", 0},
      {"at the default bound", "", "5000", 5000},
      {"above the default bound", "", "5001", std::nullopt},
      {"eight nines", "", "99999999", std::nullopt},
      {"the top of a 32-bit number", "", "2147483647", std::nullopt},
      {"past it", "", "2147483648", std::nullopt},
      {"negative", "", "-1", std::nullopt},
      {"a word", "", "twelve", std::nullopt},
      {"a number and a word", "", "12 pages", std::nullopt},
      {"empty", "", "", std::nullopt},
      {"at a bound of 3", "3", "3", 3},
      {"above a bound of 3", "3", "4", std::nullopt},
      {"an unreadable bound keeps the default", "many", "4000", 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SetBound(c.bound);
    const auto kase = NewCase("", wtDownDoc);
    ASSERT_TRUE(kase);
    EXPECT_EQ(ReadPageCount(c.text, wtDownDoc, "clsTestServer"), c.count);
    EXPECT_EQ(kase->ErrInfo().find("[Err_ParsingFormat]") != std::string::npos, !c.count) << kase->ErrInfo();
  }
}

// A member that claims its file, whatever is on disk: the epilogue's claim
// step lets "1" stand only for a file that opens.
TEST_P(FrameDocumentsTest, ClaimStepOfTheEpilogue) {
  const std::string pdf = Pdf();
  const struct {
    const char* label;
    FileColumn column;
    int32_t bit;
    const char* file;
    std::optional<std::string> bytes;
    const char* status;
    bool done;
  } cases[] = {
      {"document that opens", FileColumn::kDocument, wtDownDoc, "Doc.pdf", pdf, "1", true},
      {"no document written", FileColumn::kDocument, wtDownDoc, "Doc.pdf", std::nullopt, "3", false},
      {"empty document", FileColumn::kDocument, wtDownDoc, "Doc.pdf", "", "3", false},
      {"truncated document", FileColumn::kDocument, wtDownDoc, "Doc.pdf", pdf.substr(0, 300), "3", false},
      {"front page with a wrong stream length", FileColumn::kFrontPage, wtDownDocFrontPage, "DocFrontPage.pdf",
       WrongStreamLength(), "3", false},
      {"front page that opens", FileColumn::kFrontPage, wtDownDocFrontPage, "DocFrontPage.pdf", pdf, "1", true},
      {"picture that decodes", FileColumn::kPicture, wtDownAbstractPic, "AbstractPic.jpg", Jpeg(), "1", true},
      {"picture cut short", FileColumn::kPicture, wtDownAbstractPic, "AbstractPic.jpg", Jpeg().substr(0, 200), "3",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto kase = NewCase("", c.bit);
    ASSERT_TRUE(kase);
    std::filesystem::remove(DownloadFolder() + "/" + c.file);
    if (c.bytes) Write(c.file, *c.bytes);
    RunWorkItem("clsTestServer", "DownTest", c.bit, c.column, [&](bool&) {
      const FileColumn column = c.column;
      if (column == FileColumn::kDocument) kase->SetDocStatusID("1");
      if (column == FileColumn::kFrontPage) kase->SetDocFStatusID("1");
      if (column == FileColumn::kPicture) kase->SetAPicStatusID("1");
      modCommon::SetWorkDone(c.bit);
    });
    const std::string status = c.column == FileColumn::kDocument    ? kase->DocStatusID()
                               : c.column == FileColumn::kFrontPage ? kase->DocFStatusID()
                                                                    : kase->APicStatusID();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(modCommon::IsWorkDone(c.bit), c.done);
    EXPECT_EQ(kase->ErrInfo().find("[Err_Download]") != std::string::npos, !c.done) << kase->ErrInfo();
    // A refused claim leaves no damaged file for a later run to take from the cache.
    if (!c.done) {
      EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/" + c.file));
    }
  }
}

// Pages as the site damages them: each page of a three-page document is
// served so; the loop asks again as the engine does, then gives up on the
// document at the first page that still fails.
TEST_P(FrameDocumentsTest, DamagedPagesInThePageLoop) {
  const std::string pdf = Pdf();
  const struct {
    const char* label;
    testsupport::Reply second;  // how page 2 is served
    size_t requests;            // pages 1 and 2; page 3 is never asked for after a failure
    bool whole;
  } cases[] = {
      {"every page whole", testsupport::Reply::Ok(pdf, "application/pdf"), 3, true},
      {"page 2 truncated", testsupport::Reply::Ok(pdf.substr(0, pdf.size() / 2), "application/pdf"), 1 + 4, false},
      {"page 2 with a wrong stream length", testsupport::Reply::Ok(WrongStreamLength(), "application/pdf"), 1 + 4,
       false},
      {"page 2 an error page", testsupport::Reply::Ok("<p>Please wait and try again later</p>"), 1 + 4, false},
      {"page 2 gzip over a plain body",
       testsupport::Reply::Ok(pdf, "application/pdf").Header("Content-Encoding", "gzip"), 1 + 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    site.ClearRoutes();
    site.On({.path = "/p1.pdf"}, testsupport::Reply::Ok(pdf, "application/pdf"));
    site.On({.path = "/p2.pdf"}, c.second);
    site.On({.path = "/p3.pdf"}, testsupport::Reply::Ok(pdf, "application/pdf"));
    site.ClearRequests();
    const auto kase = NewCase("", wtDownDoc);
    ASSERT_TRUE(kase);
    const std::string pages = DownloadFolder() + "/Pages";
    std::filesystem::remove_all(pages);
    std::filesystem::create_directories(pages);
    PageLoop loop(wtDownDoc, "clsTestServer");
    const PageLoop::End end = loop.Run(3, [&](int32_t p) {
      const std::string url = site.Url("/p" + std::to_string(p) + ".pdf");
      return DocPage{pages + "/" + Padded(p, 6) + ".pdf", Padded(p, 6) + ".pdf", [url](const std::string& file) {
                       return modCommon::GetPageData(wtDownDoc, url, file, "GET", "", nullptr, nullptr);
                     }};
    });
    EXPECT_EQ(end, c.whole ? PageLoop::End::kAll : PageLoop::End::kFailed);
    EXPECT_EQ(loop.Whole(), c.whole);
    EXPECT_EQ(site.RequestCount(), c.requests);
    EXPECT_EQ(std::filesystem::exists(pages + "/000002.pdf"), c.whole);
    EXPECT_FALSE(std::filesystem::exists(pages + "/000003.pdf") && !c.whole);
  }
}

// A cached page that no longer opens (cut by a run that ended in its
// write) and whose fetch fails again goes; the front page made of the
// documents' first pages merges only when every one opens, never a damaged
// one left on disk.
TEST_P(FrameDocumentsTest, ADamagedCachedPageIsNeverMerged) {
  const std::string pdf = Pdf();
  const struct {
    const char* label;
    std::optional<std::string> refetched;  // none: the fetch fails; "": DownDoc ends before its loop
    bool merged;
  } cases[] = {
      {"the page's fetch fails again", std::nullopt, false},
      {"DownDoc ends before it fetches the page", "", false},
      {"the page comes whole again", pdf, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto kase = NewCase("", wtDownDocFrontPage);
    ASSERT_TRUE(kase);
    const std::string first = Write("Pages/000001.pdf", pdf);
    const std::string damaged = Write("Pages/100001.pdf", pdf.substr(0, pdf.size() / 2));
    com::Dictionary firstPages;
    firstPages.Set(com::Variant(first), com::Variant("A_1.pdf"));
    firstPages.Set(com::Variant(damaged), com::Variant("B_1.pdf"));
    int downDocs = 0;
    FrontPageFromPageFiles(wtDownDocFrontPage, firstPages, [&](int32_t bit) {
      ++downDocs;
      if (c.refetched && c.refetched->empty()) return;
      const bool fetched = FetchPageFile(bit, damaged, [&](const std::string& file) {
        if (!c.refetched) return false;
        std::ofstream(file, std::ios::binary) << *c.refetched;
        return true;
      });
      EXPECT_EQ(fetched, c.merged);
    });
    EXPECT_EQ(downDocs, 1);
    EXPECT_EQ(std::filesystem::exists(damaged), c.merged);
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_EQ(std::filesystem::exists(FrontPageFile()), c.merged);
    EXPECT_EQ(modCommon::IsWorkDone(wtDownDocFrontPage), c.merged);
    EXPECT_EQ(kase->DocFStatusID(), c.merged ? "1" : "");
  }
}

// A count above the bound asks the site nothing: the item fails as a page
// that does not read as expected.
TEST_P(FrameDocumentsTest, TheBoundHoldsOverEveryDocumentOfACase) {
  SetBound("4");
  const auto kase = NewCase("", wtDownDoc);
  ASSERT_TRUE(kase);
  PageLoop loop(wtDownDoc, "clsTestServer");
  int asked = 0;
  const auto page = [&](int32_t p) {
    return DocPage{DownloadFolder() + "/never" + std::to_string(p), "", [&](const std::string&) {
                     ++asked;
                     return false;
                   }};
  };
  EXPECT_EQ(loop.Run(0, page), PageLoop::End::kAll);
  EXPECT_EQ(loop.Run(5, page), PageLoop::End::kRefused);
  EXPECT_EQ(asked, 0);
  EXPECT_NE(kase->ErrInfo().find("[Err_ParsingFormat]"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, FrameDocumentsTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
