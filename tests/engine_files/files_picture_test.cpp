/*
 * Runs the code that settles a case's abstract picture, front page and full document against a
 * real temporary folder, with a fake standing in for the fetching and checking. A test puts files
 * or served pages in place, sets the bits it requests, builds a job and calls DownAbstractPic or
 * PreGetDoc. It then compares the files left on disk, the status IDs on the case and the done
 * bits, fetches, checks and errors the fake recorded. Case, fake and folder are shared by the jobs
 * of one test, so a test that runs several jobs has to reset what the last one left. The crop and
 * file name rules are also tested directly, without a job.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "bll/enums.h"
#include "common/common_main.h"
#include "engine/files/case_files.h"
#include "engine/files/front_page_picture.h"
#include "platform/fd/beside_names.h"
#include "platform/image/decode.h"
#include "tests/engine_files/files_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using brivo::wtDownAbstractPic;
using brivo::wtDownDoc;
using brivo::wtDownDocFrontPage;

// GoogleTest builds a new fixture for each test, so nothing carries over between tests; inside one
// test the files, done bits and statuses stay until they are cleared.
class FilesPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = korm::CreateCommonMain(dir.path(), "App", dir.path());
    ctx->g_UnAttendedExecution = true;
    // Ends in a slash, so the tests append file names to it by plain string concatenation.
    down = settings.g_strElecBaseDir + filestest::kCaseID + "/down/";
  }
  // Dereferences ip at the moment of the call, so a test that swaps in another case must do so
  // before it asks for the job.
  brivo::CaseFilesJob Job(int32_t site) { return brivo::CaseFilesJob{settings, *ip, site, work, pdf, gdi}; }
  void MakeDownFolder() { fs::create_directories(down + "pages"); }
  // A document, front page, first page and picture on disk; the check refuses those named.
  void FilesOnDiskRefusing(const std::vector<std::string>& refused) {
    // The whole folder goes, not just the four files written below: a front page, picture or
    // thumbnail made for an earlier row would otherwise count as found on disk.
    fs::remove_all(down);
    MakeDownFolder();
    filestest::WritePdf(down + "full.pdf", 2);
    filestest::WritePdf(down + "front.pdf", 1);
    filestest::WritePdf(down + "pages/000001.pdf", 1);
    filestest::WriteJpeg(down + "abs.jpg", 80, 40);
    work.refused.clear();
    // Refusals are matched against full paths, so the short names in the rows get the folder put
    // in front.
    for (const std::string& file : refused) work.refused.push_back(down + file);
    work.checked.clear();
  }
  // Writes the source beside the case's folder rather than in it, so it never shows up among the
  // files a test expects there.
  std::string JpegBytes(int w, int h) {
    filestest::WriteJpeg(dir / "src.jpg", w, h);
    return testsupport::ReadFileBytes(dir / "src.jpg");
  }
  std::pair<int, int> Size(const std::string& path) {
    const img::Bitmap b = img::LoadImageFile(path);
    return {b.width, b.height};
  }

  // Must stay ahead of settings, whose initializer takes this path: members are initialized in the
  // order they are declared.
  testsupport::TempDir dir;
  korm::CommonMainRef ctx;
  brivo::DownloadSettings settings = filestest::MakeSettings(dir.path());
  std::shared_ptr<brivo::CaseInfo> ip = filestest::MakeCase();
  // Carries both sides of a test: requested, pages and refused are set beforehand, while done,
  // fetched, checked and errors are read afterwards.
  filestest::FakeCaseWork work;
  pdf::PdfToolkit pdf;
  brivo::clsGDIPlus gdi;
  std::string down;
};

TEST_F(FilesPictures, NoAddressMeansNoPicture) {
  work.requested = wtDownAbstractPic;
  auto job = Job(1);
  EXPECT_TRUE(brivo::DownAbstractPic(job, "", wtDownAbstractPic));
  // An empty address is a final answer, not a failure: the status is "2", where a picture in place
  // gives "1" and a failed one "3", and the picture's bit is still marked done.
  EXPECT_EQ(ip->APicStatusID(), "2");
  EXPECT_EQ(work.done, wtDownAbstractPic);
  EXPECT_TRUE(work.fetched.empty());
  EXPECT_FALSE(fs::exists(down + "thumb.jpg"));
}

// Fetched to a name the write helper gives beside the picture (a run killed
// meanwhile leaves only such a name, never one of a fixed form), then kept
// as a JPEG: nothing else is left in the folder.
TEST_F(FilesPictures, PngIsFetchedAsideAndReencoded) {
  work.requested = wtDownAbstractPic;
  // The body served is really a JPEG, so decoding has to go by the content and not by the
  // address's ending.
  work.pages["http://127.0.0.1/pic/A.PNG"] = JpegBytes(120, 80);
  auto job = Job(1);
  EXPECT_TRUE(brivo::DownAbstractPic(job, "http://127.0.0.1/pic/A.PNG", wtDownAbstractPic));
  ASSERT_EQ(work.fetched.size(), 1u);
  const std::string prefix = "http://127.0.0.1/pic/A.PNG -> " + down + ".abs.jpg.brivo-tmp-";
  EXPECT_TRUE(work.fetched[0].starts_with(prefix)) << work.fetched[0];
  // Skips the four characters of " -> " to leave only the path the fetch wrote to.
  const std::string fetchedTo = work.fetched[0].substr(work.fetched[0].find(" -> ") + 4);
  EXPECT_TRUE(plat::IsBesideName(fs::path(fetchedTo).filename().string())) << fetchedTo;
  EXPECT_EQ(ip->APicStatusID(), "1");
  EXPECT_EQ(Size(down + "abs.jpg"), std::make_pair(120, 80));
  // The longer side shrinks to 50 and the other follows in proportion: 80 * 50 / 120 = 33.3, kept
  // as 33.
  EXPECT_EQ(Size(down + "thumb.jpg"), std::make_pair(50, 33));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(down)) {
    if (entry.is_regular_file()) left.push_back(entry.path().filename().string());
  }
  // A directory iterator gives its entries in no set order, so they are sorted before the
  // comparison.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"abs.jpg", "thumb.jpg"}));
}

TEST_F(FilesPictures, JpegLandsUnchangedThroughATemporaryName) {
  work.requested = wtDownAbstractPic;
  const std::string bytes = JpegBytes(60, 90);
  work.pages["http://127.0.0.1/a.jpeg"] = bytes;
  auto job = Job(1);
  brivo::DownAbstractPic(job, "http://127.0.0.1/a.jpeg", wtDownAbstractPic);
  // Equal bytes, not just equal size, show that the JPEG was not decoded and encoded again, which
  // would lose quality.
  EXPECT_EQ(testsupport::ReadFileBytes(down + "abs.jpg"), bytes);
  EXPECT_FALSE(fs::exists(down + "abs.jpg.tmp"));
  EXPECT_EQ(ip->APicStatusID(), "1");
  EXPECT_TRUE(work.errors.empty());
}

TEST_F(FilesPictures, FailuresLeaveNoPicture) {
  work.requested = wtDownAbstractPic;
  // This fetch succeeds and only the decoding fails, so the errors hold the download failure
  // alone; the address below has no page at all, and its errors name the address first.
  work.pages["http://127.0.0.1/bad.tif"] = "not a picture";
  auto job = Job(1);
  brivo::DownAbstractPic(job, "http://127.0.0.1/bad.tif", wtDownAbstractPic);
  EXPECT_EQ(ip->APicStatusID(), "3");
  EXPECT_FALSE(fs::exists(down + "abs.jpg"));
  EXPECT_FALSE(fs::exists(down + "abs.jpg.tmp"));
  EXPECT_EQ(work.errors, std::vector<std::string>{"32:Err_Download"});

  work.errors.clear();
  brivo::DownAbstractPic(job, "http://127.0.0.1/missing.gif", wtDownAbstractPic);
  EXPECT_EQ(ip->APicStatusID(), "3");
  EXPECT_FALSE(fs::exists(down + "abs.jpg"));
  EXPECT_EQ(work.errors, (std::vector<std::string>{"32:Url:http://127.0.0.1/missing.gif", "32:Err_Download"}));
}

// No page is set up for the address, so the picture can come only from the file on disk. The
// upright one is scaled by its height: 75 * 50 / 100 = 37.5, which ends as 38.
TEST_F(FilesPictures, CachedPictureGetsItsThumbnailWithoutFetching) {
  work.requested = wtDownAbstractPic;
  MakeDownFolder();
  filestest::WriteJpeg(down + "abs.jpg", 75, 100);
  auto job = Job(1);
  brivo::DownAbstractPic(job, "http://127.0.0.1/a.jpg", wtDownAbstractPic);
  EXPECT_TRUE(work.fetched.empty());
  EXPECT_EQ(ip->APicStatusID(), "1");
  EXPECT_EQ(Size(down + "thumb.jpg"), std::make_pair(38, 50));
}

TEST_F(FilesPictures, FrontPageCropsAtTheirPixelSize) {
  filestest::WritePdf(dir / "front.pdf", 1);
  struct Case {
    int32_t site;
    int width, height;  // points * 200 / 72
  };
  // For example, a crop 230 points wide gives 230 * 200 / 72 = 638.9, so 639 pixels; the checks
  // allow one pixel either way for rounding.
  const Case cases[] = {{1, 639, 639}, {30, 1654, 1269}, {31, 1654, 1269}};
  for (const Case& c : cases) {
    const std::string out = dir / ("pic" + std::to_string(c.site) + ".jpg");
    ASSERT_TRUE(brivo::RenderAbstractPicture(pdf, c.site, 2, dir / "front.pdf", out)) << c.site;
    const auto [w, h] = Size(out);
    EXPECT_NEAR(w, c.width, 1) << c.site;
    EXPECT_NEAR(h, c.height, 1) << c.site;
  }
  // Site 1 gave a picture for case type 2 above but gives none for type 4, and site 40 has no crop
  // even for type 2. A refusal writes no file and leaves no document selected.
  EXPECT_FALSE(brivo::RenderAbstractPicture(pdf, 1, 4, dir / "front.pdf", dir / "design.jpg"));
  EXPECT_FALSE(brivo::RenderAbstractPicture(pdf, 40, 2, dir / "front.pdf", dir / "ca.jpg"));
  EXPECT_FALSE(fs::exists(dir / "ca.jpg"));
  EXPECT_EQ(pdf.SelectedDocument(), 0);
}

TEST_F(FilesPictures, FirstPageNames) {
  struct Case {
    int32_t site, caseType;
    const char* name;
  };
  // The ending depends on site and case type together: site 7 gives a PDF for types 2 and 3, a
  // JPEG for 4 and a TIFF for 1, while site 2 keeps the PDF even for type 4.
  const Case cases[] = {{2, 4, "000001.pdf"},  {30, 2, "000001.pdf"}, {251, 1, "000001.pdf"},
                        {7, 2, "000001.pdf"},  {7, 3, "000001.pdf"},  {7, 4, "000001.jpg"},
                        {1, 4, "000001.jpg"},  {252, 4, "000001.jpg"}, {1, 2, "000001.tif"},
                        {60, 4, "000001.gif"}, {20, 2, "000001.tif"}, {7, 1, "000001.tif"}};
  for (const Case& c : cases) EXPECT_EQ(brivo::FirstPageFileName(c.site, c.caseType), c.name) << c.site;
}

TEST_F(FilesPictures, PreGetDocRendersTheUsPictureFromTheFrontPage) {
  work.requested = wtDownAbstractPic | wtDownDocFrontPage | wtDownDoc;
  MakeDownFolder();
  filestest::WritePdf(down + "front.pdf", 1);
  auto job = Job(30);
  brivo::PreGetDoc(job);
  EXPECT_EQ(work.done, wtDownAbstractPic | wtDownDocFrontPage);
  EXPECT_EQ(ip->DocFStatusID(), "1");
  EXPECT_EQ(ip->APicStatusID(), "1");
  // The full document was requested too, but it is not on disk and nothing here can derive it, so
  // its status stays blank and its bit clear for a later download.
  EXPECT_EQ(ip->DocStatusID(), "");
  // The crop for this site is wider than tall (about 1654 by 1269), so the width is the side that
  // becomes 50.
  EXPECT_EQ(Size(down + "thumb.jpg").first, 50);
  EXPECT_TRUE(work.errors.empty());
}

TEST_F(FilesPictures, PreGetDocDerivesTheFrontPageFromTheFirstPage) {
  work.requested = wtDownDocFrontPage | wtDownDoc;
  MakeDownFolder();
  filestest::WritePdf(down + "pages/000001.pdf", 2);
  filestest::WritePdf(down + "full.pdf", 2);
  auto job = Job(40);
  brivo::PreGetDoc(job);
  EXPECT_EQ(work.done, wtDownDocFrontPage | wtDownDoc);
  // The first page file is taken over byte for byte, even though this one holds two pages.
  EXPECT_EQ(testsupport::ReadFileBytes(down + "front.pdf"), testsupport::ReadFileBytes(down + "pages/000001.pdf"));
  EXPECT_EQ(ip->DocStatusID(), "1");

  // A picture page is converted; a broken one is reported and stays undone.
  fs::remove(down + "front.pdf");
  // JPEG data under a .tif name. The PDF first page is still in the folder, but this site does not
  // fall back on it, as the broken picture below shows.
  filestest::WriteJpeg(down + "pages/000001.tif", 100, 140);
  work.done = 0;
  auto inpo = Job(110);
  brivo::PreGetDoc(inpo);
  EXPECT_EQ(work.done, wtDownDocFrontPage | wtDownDoc);
  EXPECT_TRUE(fs::exists(down + "front.pdf"));

  fs::remove(down + "front.pdf");
  // The stream is a temporary, destroyed at the end of this statement, so the text is flushed and
  // closed before PreGetDoc reads it.
  std::ofstream(down + "pages/000001.tif") << "broken";
  work.done = 0;
  brivo::PreGetDoc(inpo);
  EXPECT_EQ(work.done, wtDownDoc);
  EXPECT_FALSE(fs::exists(down + "front.pdf"));
  EXPECT_EQ(work.errors, std::vector<std::string>{"8192:Err_ConvertImageToPDF"});
}

TEST_F(FilesPictures, PreGetDocLeavesTheFrontPageToSitesThatMakeTheirOwn) {
  struct Case {
    int32_t site;
    bool derived;
  };
  MakeDownFolder();
  filestest::WritePdf(down + "pages/000001.pdf", 2);
  for (const Case& c : {Case{40, true}, Case{80, false}, Case{240, false}, Case{250, false}}) {
    SCOPED_TRACE(c.site);
    // Confirms that each site looks for the very file written above, so a missing front page comes
    // from the site's rule and not from another file name.
    ASSERT_EQ(brivo::FirstPageFileName(c.site, 2), "000001.pdf");
    fs::remove(down + "front.pdf");
    work.requested = wtDownDocFrontPage;
    work.done = 0;
    // The case is shared by the rows, and the "1" set for site 40 would otherwise still be there
    // for the sites expected to leave it blank.
    ip->SetDocFStatusID("");
    auto job = Job(c.site);
    brivo::PreGetDoc(job);
    EXPECT_EQ(work.done, c.derived ? wtDownDocFrontPage : 0);
    EXPECT_EQ(ip->DocFStatusID(), c.derived ? "1" : "");
    EXPECT_EQ(fs::exists(down + "front.pdf"), c.derived);
  }
  EXPECT_TRUE(work.errors.empty());
}

TEST_F(FilesPictures, PreGetDocCopiesTheDesignPage) {
  work.requested = wtDownAbstractPic;
  // Replaces the fixture's case with one of type 4, whose first page is a JPEG that can serve
  // directly as the picture.
  ip = filestest::MakeCase("4");
  MakeDownFolder();
  filestest::WriteJpeg(down + "pages/000001.jpg", 80, 40);
  auto job = Job(5);
  brivo::PreGetDoc(job);
  EXPECT_EQ(ip->APicStatusID(), "1");
  EXPECT_EQ(testsupport::ReadFileBytes(down + "abs.jpg"), testsupport::ReadFileBytes(down + "pages/000001.jpg"));
  EXPECT_EQ(Size(down + "thumb.jpg"), std::make_pair(50, 25));
}

TEST_F(FilesPictures, PreGetDocMarksNothingWithoutCacheOrCaseType) {
  MakeDownFolder();
  filestest::WritePdf(down + "full.pdf", 1);
  filestest::WritePdf(down + "front.pdf", 1);
  // With the cache disabled the files on disk are ignored: no bit is set although both PDFs are
  // there, and no picture is rendered from the front page.
  work.requested = wtDownDoc | wtDownDocFrontPage | wtDownAbstractPic | brivo::wtDisableCache;
  auto job = Job(1);
  brivo::PreGetDoc(job);
  EXPECT_EQ(work.done, 0);
  EXPECT_FALSE(fs::exists(down + "abs.jpg"));

  // A case without a type yet (one added by hand) still takes its cached
  // files; a type that is no number stops after the full document.
  const struct {
    const char* caseType;
    int32_t done;
  } types[] = {{"", wtDownDoc | wtDownDocFrontPage}, {"x", wtDownDoc}};
  for (const auto& t : types) {
    SCOPED_TRACE(t.caseType);
    work.requested = wtDownDoc | wtDownDocFrontPage;
    work.done = 0;
    // The job was built before the loop and still has to see each new type: the two rows expect
    // different results from the same job.
    ip->SetCaseTypeID(t.caseType);
    brivo::PreGetDoc(job);
    EXPECT_EQ(work.done, t.done);
  }

  // CNIPRV1 never takes a cached full document.
  work.done = 0;
  // Puts back a numeric type, since "x" would itself stop the run before the front page and hide
  // what this site does.
  ip->SetCaseTypeID("2");
  auto cniprv1 = Job(6);
  brivo::PreGetDoc(cniprv1);
  EXPECT_EQ(work.done, wtDownDocFrontPage);
}

}  // namespace

namespace {

// A file found on disk counts only once the check a download gets passes
// it: one it refuses is left to be fetched again, and what would be derived
// from it is not derived.
TEST_F(FilesPictures, PreGetDocTakesOnlyFilesThatPassTheCheck) {
  const struct {
    const char* name;
    int32_t site;
    std::vector<std::string> refused;
    int32_t done;
  } rows[] = {
      {"all pass", 40, {}, wtDownDoc | wtDownDocFrontPage},
      {"document cut", 40, {"full.pdf"}, wtDownDocFrontPage},
      {"front page cut, made from the first page", 40, {"front.pdf"}, wtDownDoc | wtDownDocFrontPage},
      {"front and first page cut", 40, {"front.pdf", "pages/000001.pdf"}, wtDownDoc},
      {"picture cut, made from the front page", 30, {"abs.jpg"}, wtDownDoc | wtDownDocFrontPage | wtDownAbstractPic},
      {"picture, front and first page cut", 30, {"abs.jpg", "front.pdf", "pages/000001.pdf"}, wtDownDoc},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FilesOnDiskRefusing(row.refused);
    // The picture is requested only at site 30, as site 40 has no crop to render one from.
    work.requested = wtDownDoc | wtDownDocFrontPage | (row.site == 30 ? wtDownAbstractPic : 0);
    work.done = 0;
    // A new case starts with blank statuses, so a "1" below can only come from this row's run.
    ip = filestest::MakeCase("2");
    auto job = Job(row.site);
    brivo::PreGetDoc(job);
    EXPECT_EQ(work.done, row.done);
    EXPECT_EQ(ip->DocStatusID(), (row.done & wtDownDoc) ? "1" : "");
    EXPECT_EQ(ip->DocFStatusID(), (row.done & wtDownDocFrontPage) ? "1" : "");
    // Both files must have gone to the check in every row, passed or refused. The first page and
    // the picture are left out because not every row needs them.
    for (const char* file : {"full.pdf", "front.pdf"}) {
      EXPECT_NE(std::find(work.checked.begin(), work.checked.end(), down + file), work.checked.end()) << file;
    }
    // A refused file is not an error: it stays undone, to be downloaded.
    EXPECT_TRUE(work.errors.empty());
  }
}

}  // namespace

namespace {

// Each file on disk goes to the checker once (a process of its own each
// time), and again only once written anew: the front page and the picture
// are asked about by more than one rule.
TEST_F(FilesPictures, PreGetDocChecksEachFileOnce) {
  const struct {
    const char* name;
    std::vector<std::string> refused;
  } rows[] = {
      {"all pass, no thumbnail yet", {}},
      {"front page, first page and picture refused", {"front.pdf", "pages/000001.pdf", "abs.jpg"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Also empties the list of checked files, so the counts below belong to this row alone, and
    // leaves no thumbnail, so the first row still has one to make from a picture that passes.
    FilesOnDiskRefusing(row.refused);
    work.requested = wtDownDoc | wtDownDocFrontPage | wtDownAbstractPic;
    work.done = 0;
    ip = filestest::MakeCase("2");
    auto job = Job(30);
    brivo::PreGetDoc(job);
    // The first page is asked about only where no front page passes.
    for (const char* file : {"full.pdf", "front.pdf", "pages/000001.pdf", "abs.jpg"}) {
      const auto times = std::count(work.checked.begin(), work.checked.end(), down + file);
      EXPECT_LE(times, 1) << file;
      // The other three must be checked exactly once. The first page may have a count of zero, as
      // when the front page passes.
      if (std::string(file) != "pages/000001.pdf") {
        EXPECT_EQ(times, 1) << file;
      }
    }
  }
}

}  // namespace
