// What the frame does with each verdict of a check: a file found on disk
// counts only as the kind a download of its name is checked as (a JPEG
// copied over Doc.pdf is fetched again); a file whose check reached no
// verdict (the memory bound too small for it) is neither claimed nor
// removed nor fetched again, and the case's text names the bound; pages
// found on disk are checked together, not one checker process a page.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "adapters/frame/documents.h"
#include "adapters/frame/file_check_process.h"
#include "adapters/frame/file_claim.h"
#include "adapters/frame/file_verdict.h"
#include "adapters/frame/page_loop.h"
#include "adapters/frame/work_item.h"
#include "dal/state/library_state.h"
#include "engine/files/mod_common_files.h"
#include "platform/image/bitmap.h"
#include "platform/image/jpeg_encode.h"
#include "tests/adapters/pdf_forms.h"
#include "tests/adapters/site_rows.h"
#include "tests/media/media_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace brivo;
using namespace brivo::adapters;

std::string Jpeg() {
  const auto bytes = img::EncodeJpeg(img::Bitmap::Create(40, 30, 3, 128), 80);
  return std::string(bytes.begin(), bytes.end());
}

std::string Tiff(const std::string& scratch) {
  mediatest::WriteTiff(scratch, {img::Bitmap::Create(64, 48, 1, 200)}, mediatest::TiffKind::Lzw);
  const std::vector<uint8_t> bytes = mediatest::ReadBytes(scratch);
  std::filesystem::remove(scratch);
  return std::string(bytes.begin(), bytes.end());
}

std::string Bytes(const std::string& path) {
  const std::vector<uint8_t> bytes = mediatest::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

class FileVerdictTest : public adaptertest::SiteWorld {
 protected:
  void SetSetting(const std::string& name, const std::string& value) {
    Exec("UPDATE SystemConfig SET Value = '" + value + "' WHERE NameE = '" + name + "'");
    korm::dal::ThreadState().g_SystemConfigCache.reset();
  }
  // A bound under which no file's check can finish: what is left of it
  // beside the checker's own needs holds no file of these.
  void NoCheckFinishes() { SetSetting("CheckMemoryBound", "100"); }
  void ChecksFinish() { SetSetting("CheckMemoryBound", ""); }
};

constexpr char kTooLarge[] =
    "(the check ended: too large to check under CheckMemoryBound (100 MiB)):";

// A found file of another kind than its name's download is checked as
// does not stand for the download; each of the right kind does.
TEST_P(FileVerdictTest, AFoundFileCountsOnlyAsTheKindOfItsName) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  const std::string pdf = pdftest::HandWritten(1);
  const std::string jpeg = Jpeg();
  const std::string tiff = Tiff(Write("scratch.tif", ""));
  const struct {
    const char* file;
    std::string bytes;
    bool counts;
  } rows[] = {
      {"Doc.pdf", jpeg, false},
      {"Doc.pdf", tiff, false},
      {"DocFrontPage.pdf", jpeg, false},
      {"AbstractPic.jpg", pdf, false},
      {"Pages/000001.pdf", jpeg, false},
      {"Pages/000001.tif", pdf, false},
      {"Doc.pdf", pdf, true},
      {"DocFrontPage.pdf", pdf, true},
      {"AbstractPic.jpg", jpeg, true},
      {"Pages/000001.tif", tiff, true},
      {"Pages/000001.gif", jpeg, true},  // a picture page is drawn whatever its format
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.file) + (row.counts ? " of its kind" : " of another kind"));
    const std::string path = Write(row.file, row.bytes);
    EXPECT_EQ(modCommon::IsCacheFileValid(path, wtDownDoc), row.counts);
    if (!row.counts) {
      EXPECT_NE(EngineLog().find(path + " found on disk does not pass the check: it is fetched again"),
                std::string::npos)
          << EngineLog();
    }
    std::filesystem::remove(path);
  }
}

// A check stopped by its memory bound judges nothing: a document claimed
// by its member, one claimed in the epilogue, a page found on disk and a
// page just fetched all stay where they are, none is claimed, the page is
// not fetched (again) nor merged, and the case's text names the bound.
TEST_P(FileVerdictTest, AFileWithoutVerdictIsKeptAndNotClaimed) {
  const std::string pdf = pdftest::HandWritten(2);
  const auto kase = NewCase("", wtDownDoc);
  ASSERT_TRUE(kase);

  const std::string document = Write("Doc.pdf", pdf);
  NoCheckFinishes();
  EXPECT_FALSE(ClaimFile(wtDownDoc, FileColumn::kDocument));
  EXPECT_EQ(Bytes(document), pdf);
  EXPECT_NE(kase->DocStatusID(), "1");
  EXPECT_FALSE(modCommon::IsWorkDone(wtDownDoc));
  EXPECT_NE(kase->ErrInfo().find(std::string("The file could not be checked ") + kTooLarge + document),
            std::string::npos)
      << kase->ErrInfo();
  EXPECT_EQ(kase->ErrInfo().find("missing or damaged"), std::string::npos) << kase->ErrInfo();

  // The member's claim of "1" is taken back, the file kept. (Written
  // again: the file held unjudged above would not let the member run.)
  Write("Doc.pdf", pdf);
  RunWorkItem("clsTestServer", "DownTest", wtDownDoc, FileColumn::kDocument, [&](bool&) {
    kase->SetDocStatusID("1");
    modCommon::SetWorkDone(wtDownDoc);
  });
  EXPECT_EQ(kase->DocStatusID(), "3");
  EXPECT_EQ(Bytes(document), pdf);

  struct {
    const char* label;
    bool found;      // the page is on disk before
    int fetches;     // what the site is asked
  } rows[] = {
      {"a page found on disk", true, 0},
      {"a page fetched", false, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string page = DownloadFolder() + "/Pages/000001.pdf";
    std::filesystem::remove(page);
    if (row.found) Write("Pages/000001.pdf", pdf);
    int fetches = 0;
    EXPECT_FALSE(FetchPageFile(wtDownDoc, page, [&](const std::string& file) {
      ++fetches;
      std::ofstream(file, std::ios::binary) << pdf;
      return true;
    }));
    EXPECT_EQ(fetches, row.fetches);
    EXPECT_EQ(Bytes(page), pdf);
    EXPECT_NE(kase->ErrInfo().find(std::string("The file could not be checked ") + kTooLarge + page),
              std::string::npos)
        << kase->ErrInfo();
  }
  // A lone page is never copied or loaded unjudged into the document.
  std::filesystem::remove(document);
  com::Dictionary files;
  files.Set(com::Variant(DownloadFolder() + "/Pages/000001.pdf"), com::Variant("000001.pdf"));
  EXPECT_FALSE(MergeDocument(wtDownDoc, files));
  EXPECT_FALSE(std::filesystem::exists(document));
  EXPECT_NE(EngineLog().find("found on disk could not be checked (the check ended: too large to check under "
                             "CheckMemoryBound (100 MiB)): it is kept, not claimed"),
            std::string::npos)
      << EngineLog();
  ChecksFinish();
  EXPECT_TRUE(MergeDocument(wtDownDoc, files));
  EXPECT_EQ(Bytes(document), pdf);
}

// Found files too large for their check (the bound leaves 32 MiB of file)
// beside small ones that pass: the step that would make one again from
// another (the front page from the first page, the picture from the front
// page, the thumbnail from the picture) leaves it as it is, and so does
// every writer (a merge, a copy), whose item then fails saying why.
TEST_P(FileVerdictTest, NoStepWritesOverAFileKeptUnjudged) {
  SetSetting("CheckMemoryBound", "160");
  const std::string large = "%PDF-1.4\n" + std::string((33u << 20), ' ');
  const std::string pdf = pdftest::HandWritten(1);
  const std::string jpeg = Jpeg();
  const std::string thumbnail = ThreadAdapterState().g_DownloadSettings.g_strThumbnailFile;
  const int32_t all = wtDownDoc | wtDownDocFrontPage | wtDownAbstractPic;
  const struct {
    const char* label;
    int32_t site;
    std::string kept;                           // found too large
    std::map<std::string, std::string> beside;  // found whole
    int32_t bit;                                // left undone; 0: none to check
  } rows[] = {
      {"a front page not copied from the first page", 40, "DocFrontPage.pdf", {{"Pages/000001.pdf", pdf}},
       wtDownDocFrontPage},
      {"a picture not rendered from the front page", 30, "AbstractPic.jpg", {{"DocFrontPage.pdf", pdf}},
       wtDownAbstractPic},
      {"a thumbnail not made from the picture", 30, thumbnail, {{"AbstractPic.jpg", jpeg}}, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const auto kase = NewCase("", all);
    ASSERT_TRUE(kase);
    ThreadAdapterState().g_lngSite = row.site;
    const std::string kept = Write(row.kept, large);
    for (const auto& [name, bytes] : row.beside) Write(name, bytes);
    modCommon::PreGetDoc();
    EXPECT_TRUE(testsupport::ReadFileBytes(kept) == large) << "written over";
    if (row.bit != 0) {
      EXPECT_FALSE(modCommon::IsWorkDone(row.bit));
    }
  }
  {
    // Nor is a thumbnail read from a picture kept: a JPEG that decodes,
    // too long for its check.
    ASSERT_TRUE(NewCase("", all));
    const std::string picture = Write("AbstractPic.jpg", jpeg + std::string((33u << 20), '\0'));
    EXPECT_FALSE(modCommon::IsCacheFileValid(picture, wtDownAbstractPic));
    modCommon::GenThumbnailImage(picture, DownloadFolder() + "/" + thumbnail);
    EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/" + thumbnail));
  }

  // The writers themselves: a document or front page merged over one kept
  // fails its item with the check's words, the file as it was.
  const auto kase = NewCase("", all);
  ASSERT_TRUE(kase);
  const std::string page = Write("Pages/000001.pdf", pdf);
  com::Dictionary pages;
  pages.Set(com::Variant(page), com::Variant("000001"));
  const std::string kDocument = Write("Doc.pdf", large);
  const std::string kFront = Write("DocFrontPage.pdf", large);
  for (const std::string& file : {kDocument, kFront}) EXPECT_FALSE(modCommon::IsCacheFileValid(file, wtDownDoc));
  const std::string ended = "(the check ended: too large to check under CheckMemoryBound (160 MiB)):";
  EXPECT_FALSE(MergeDocument(wtDownDoc, pages));
  EXPECT_FALSE(MergeFrontPage(wtDownDocFrontPage, pages));
  for (const std::string& file : {kDocument, kFront}) {
    EXPECT_TRUE(testsupport::ReadFileBytes(file) == large) << file << " written over";
    EXPECT_NE(kase->ErrInfo().find("The file could not be checked " + ended + file), std::string::npos)
        << kase->ErrInfo();
  }
  // Its item does not run: it would only fetch what it may not write.
  bool ran = false;
  RunWorkItem("clsTestServer", "DownDoc", wtDownDoc, FileColumn::kDocument, [&](bool&) { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_EQ(kase->DocStatusID(), "3");
  EXPECT_TRUE(testsupport::ReadFileBytes(kDocument) == large);
  // One put in its place is a new file, and written as any other.
  std::filesystem::remove(kDocument);
  EXPECT_TRUE(MergeDocument(wtDownDoc, pages));
  EXPECT_EQ(Bytes(kDocument), pdf);
}

// A document rebuilt from twelve pages found on disk: one checker process
// for the pages, not twelve. A page found damaged among them is still
// refused, by a check of its own, and fetched again.
TEST_P(FileVerdictTest, FoundPagesAreCheckedTogether) {
  constexpr int kPages = 12;
  const std::string pdf = pdftest::HandWritten(1);
  const struct {
    const char* label;
    int damaged;  // the page found cut; 0: none
    std::size_t checkers;
    int fetches;
  } rows[] = {
      {"every page whole", 0, 1, 0},
      // The pages together, page 5 alone, then page 5 as fetched.
      {"page 5 cut", 5, 3, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ASSERT_TRUE(NewCase("", wtDownDoc));
    std::filesystem::remove_all(DownloadFolder() + "/Pages");
    for (int p = 1; p <= kPages; ++p) {
      const std::string bytes = p == row.damaged ? pdf.substr(0, pdf.size() / 2) : pdf;
      Write("Pages/" + Padded(p, 6) + ".pdf", bytes);
    }
    const std::size_t before = CheckersStarted();
    int fetches = 0;
    PageLoop loop(wtDownDoc, "clsTestServer");
    const PageLoop::End end = loop.Run(kPages, [&](int32_t p) {
      return DocPage{DownloadFolder() + "/Pages/" + Padded(p, 6) + ".pdf", Padded(p, 6), [&](const std::string& file) {
                       ++fetches;
                       std::ofstream(file, std::ios::binary) << pdf;
                       return true;
                     }};
    });
    EXPECT_EQ(end, PageLoop::End::kAll);
    EXPECT_TRUE(loop.Whole());
    EXPECT_EQ(fetches, row.fetches);
    EXPECT_EQ(CheckersStarted() - before, row.checkers);
  }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, FileVerdictTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
