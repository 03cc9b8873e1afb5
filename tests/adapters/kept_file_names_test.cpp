// What may stand at the name of a file a run keeps, for every kept file of
// a case (a page, the document, the front page, the picture, its
// thumbnail): only a whole regular file at its own name stands for the
// download. A link found there (to a whole file or a damaged one, inside
// the case folder or outside it), a folder or a FIFO is neither reused nor
// claimed, and the link's target is left as it was.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "adapters/frame/file_claim.h"
#include "engine/files/mod_common_files.h"
#include "platform/image/bitmap.h"
#include "platform/image/jpeg_encode.h"
#include "tests/adapters/pdf_forms.h"
#include "tests/adapters/site_rows.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace brivo;
using namespace brivo::adapters;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Jpeg() {
  const auto bytes = img::EncodeJpeg(img::Bitmap::Create(40, 30, 3, 128), 80);
  return std::string(bytes.begin(), bytes.end());
}

class KeptFileNamesTest : public adaptertest::SiteWorld {
 public:
  // A file outside every case folder; its path.
  std::string Outside(const std::string& name, const std::string& bytes) {
    return outside.Write(name, bytes);
  }
  testsupport::TempDir outside;
};

TEST_P(KeptFileNamesTest, OnlyAWholeRegularFileAtItsNameStandsForTheDownload) {
  ASSERT_TRUE(NewCase("", wtDownDoc | wtDownDocFrontPage | wtDownAbstractPic));
  const std::string pdf = pdftest::HandWritten(1);
  const std::string jpeg = Jpeg();
  const std::string thumbnail = ThreadAdapterState().g_DownloadSettings.g_strThumbnailFile;
  const struct {
    std::string name;
    std::string whole;
  } kept[] = {
      {"Pages/000001.pdf", pdf}, {"Doc.pdf", pdf},  {"DocFrontPage.pdf", pdf},
      {"AbstractPic.jpg", jpeg}, {thumbnail, jpeg},
  };
  // What stands at the name before the run: how to put it there, and
  // whether it may stand for the download.
  const struct {
    const char* what;
    std::function<void(KeptFileNamesTest&, const std::string& path, const std::string& whole)> put;
    bool counts;
  } members[] = {
      {"nothing", [](KeptFileNamesTest&, const std::string&, const std::string&) {}, false},
      {"a whole file",
       [](KeptFileNamesTest&, const std::string& path, const std::string& whole) {
         WriteBytes(path, whole);
       },
       true},
      {"a damaged file",
       [](KeptFileNamesTest&, const std::string& path, const std::string& whole) {
         WriteBytes(path, whole.substr(0, whole.size() / 2));
       },
       false},
      {"a link to a whole file outside the case folder",
       [](KeptFileNamesTest& t, const std::string& path, const std::string& whole) {
         fs::create_symlink(t.Outside("whole", whole), path);
       },
       false},
      {"a link to a damaged file outside the case folder",
       [](KeptFileNamesTest& t, const std::string& path, const std::string& whole) {
         fs::create_symlink(t.Outside("damaged", whole.substr(0, whole.size() / 2)), path);
       },
       false},
      {"a link to a whole file inside the case folder",
       [](KeptFileNamesTest&, const std::string& path, const std::string& whole) {
         const std::string inside = fs::path(path).parent_path() / "inside.bin";
         WriteBytes(inside, whole);
         fs::create_symlink("inside.bin", path);
       },
       false},
      {"a link to nothing",
       [](KeptFileNamesTest& t, const std::string& path, const std::string&) {
         fs::create_symlink(t.outside / "gone", path);
       },
       false},
      {"a folder", [](KeptFileNamesTest&, const std::string& path, const std::string&) { fs::create_directory(path); },
       false},
      {"a FIFO",
       [](KeptFileNamesTest&, const std::string& path, const std::string&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       false},
  };
  for (const auto& file : kept) {
    for (const auto& member : members) {
      SCOPED_TRACE(file.name + " holding " + member.what);
      const std::string path = DownloadFolder() + "/" + file.name;
      fs::create_directories(fs::path(path).parent_path());
      fs::remove_all(path);
      fs::remove_all(outside.path());
      fs::create_directories(outside.path());
      member.put(*this, path, file.whole);
      const std::string whole = outside / "whole";
      const std::string damaged = outside / "damaged";
      EXPECT_EQ(modCommon::IsCacheFileValid(path, wtDownDoc), member.counts);
      // A link's target stays as it was.
      if (fs::exists(whole)) {
        EXPECT_EQ(testsupport::ReadFileBytes(whole), file.whole);
      }
      if (fs::exists(damaged)) {
        EXPECT_EQ(testsupport::ReadFileBytes(damaged), file.whole.substr(0, file.whole.size() / 2));
      }
      fs::remove_all(path);
    }
  }
}

// A status that says "1" for a link standing at the document's name claims
// nothing, whatever the link leads to: the bit is undone, and the file the
// link leads to stays as it was.
TEST_P(KeptFileNamesTest, ALinkAtAKeptFilesNameIsNeverClaimed) {
  const auto kase = NewCase("", wtDownDoc);
  ASSERT_TRUE(kase);
  const std::string pdf = pdftest::HandWritten(2);
  const std::string target = Outside("whole.pdf", pdf);
  const std::string document = DownloadFolder() + "/Doc.pdf";
  fs::create_directories(DownloadFolder());
  fs::create_symlink(target, document);
  EXPECT_FALSE(ClaimFile(wtDownDoc, FileColumn::kDocument));
  EXPECT_NE(kase->DocStatusID(), "1");
  EXPECT_FALSE(modCommon::IsWorkDone(wtDownDoc));
  EXPECT_EQ(testsupport::ReadFileBytes(target), pdf);

  kase->SetDocStatusID("1");
  fs::remove(document);
  fs::create_symlink(target, document);
  EXPECT_FALSE(ClaimStep(wtDownDoc, FileColumn::kDocument));
  EXPECT_NE(kase->DocStatusID(), "1");
  EXPECT_EQ(testsupport::ReadFileBytes(target), pdf);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, KeptFileNamesTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
