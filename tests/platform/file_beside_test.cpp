// A kept file is whole or absent: a write that fails midway (here the
// process's file size limit, as a full disk stops it) leaves nothing at the
// target, keeps an earlier file there as it was, and leaves no temporary
// file in the folder.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/error.h"
#include "platform/com/write_error.h"
#include "platform/fd/file_beside.h"
#include "platform/image/bitmap.h"
#include "platform/image/jpeg_encode.h"
#include "platform/pdf/toolkit.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr rlim_t kLimit = 64 * 1024;

// Writes past `bytes` of a file fail with EFBIG while it stands.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes = kLimit) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, old_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t oldSignal_ = SIG_DFL;
};

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FileBesideTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  std::string target = dir / "Doc.pdf";
  std::string large = std::string(3 * kLimit, 'x');
};

// Each way of keeping a file, failing midway, with and without an earlier
// file at the target.
TEST_F(FileBesideTest, AWriteThatFailsMidwayLeavesNothingAtTheTarget) {
  const std::string source = dir.Write("source/000001.pdf", large);
  const struct {
    const char* name;
    int32_t (*keep)(const std::string& source, const std::string& target, const std::string& bytes);
  } ways[] = {
      {"bytes", [](const std::string&, const std::string& t, const std::string& b) { return plat::WriteFileBeside(t, b); }},
      {"copy", [](const std::string& s, const std::string& t, const std::string&) { return plat::CopyFileBeside(s, t); }},
      {"parts", [](const std::string&, const std::string& t, const std::string& b) {
         plat::FileBeside file(t, 0644);
         for (std::size_t at = 0; at < b.size(); at += 16 * 1024) file.Add(std::string_view(b).substr(at, 16 * 1024));
         // After the failure every later step says it again.
         const int32_t failed = file.error();
         EXPECT_EQ(file.Close(), failed);
         return file.MoveOver();
       }},
  };
  for (const auto& way : ways) {
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(std::string(way.name) + (earlier ? ", an earlier file" : ", no earlier file"));
      fs::remove(target);
      if (earlier) dir.Write("Doc.pdf", "earlier");
      int32_t rc = 0;
      {
        const FileSizeLimit limit;
        rc = way.keep(source, target, large);
      }
      EXPECT_EQ(rc, EFBIG);
      EXPECT_EQ(fs::exists(target), earlier);
      if (earlier) {
        EXPECT_EQ(testsupport::ReadFileBytes(target), "earlier");
      }
      EXPECT_EQ(Names(dir.path()), earlier ? std::vector<std::string>({"Doc.pdf", "source"})
                                           : std::vector<std::string>({"source"}));
    }
  }
}

// The document and picture writers keep their files the same way.
TEST_F(FileBesideTest, DocumentsAndPicturesThatDoNotFitLeaveNothing) {
  const struct {
    const char* name;
    std::string file;
    std::function<void(const std::string&)> write;
  } writers[] = {
      {"PDF document", dir / "Doc.pdf",
       [](const std::string& path) {
         pdf::PdfToolkit toolkit;
         toolkit.NewDocument();
         toolkit.AddPage();
         toolkit.SaveToFile(path);
       }},
      {"JPEG picture", dir / "AbstractPic.jpg",
       [](const std::string& path) { img::SaveJpegFile(img::Bitmap::Create(120, 80, 3, 200), path, 90); }},
  };
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer.name);
    bool raised = false;
    int32_t cause = 0;
    {
      const FileSizeLimit limit(200);
      try {
        writer.write(writer.file);
      } catch (const com::ComError& e) {
        raised = true;
        cause = com::WriteCause(e);
      }
    }
    EXPECT_TRUE(raised);
    // The system's cause goes with the error, so the case can name it.
    EXPECT_EQ(cause, EFBIG);
    EXPECT_TRUE(Names(dir.path()).empty());
    writer.write(writer.file);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{fs::path(writer.file).filename().string()});
    fs::remove(writer.file);
  }
}

TEST_F(FileBesideTest, AWholeFileTakesTheTargetsPlace) {
  dir.Write("Doc.pdf", "earlier");
  ASSERT_EQ(plat::WriteFileBeside(target, large), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(target), large);
  const std::string source = dir.Write("source/000001.pdf", "first page");
  ::chmod(source.c_str(), 0640);
  ASSERT_EQ(plat::CopyFileBeside(source, target), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(target), "first page");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0600, 0600u);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>({"Doc.pdf", "source"}));
}

// A target whose name leaves no room for a longer one beside it.
TEST_F(FileBesideTest, ALongNameIsKeptToo) {
  const std::string longName = dir / std::string(250, 'n');
  EXPECT_EQ(plat::WriteFileBeside(longName, "long"), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(longName), "long");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{std::string(250, 'n')});
}

// A copy that may not replace leaves an existing target alone; a source
// that is no regular file or a folder that is missing keep nothing.
TEST_F(FileBesideTest, RefusedCopiesKeepNothing) {
  dir.Write("Doc.pdf", "earlier");
  const std::string source = dir.Write("source/000001.pdf", "first page");
  EXPECT_EQ(plat::CopyFileBeside(source, target, false), EEXIST);
  EXPECT_EQ(testsupport::ReadFileBytes(target), "earlier");
  EXPECT_EQ(plat::CopyFileBeside(dir / "source", target), EISDIR);
  EXPECT_EQ(plat::CopyFileBeside(dir / "none.pdf", target), ENOENT);
  EXPECT_EQ(plat::WriteFileBeside(dir / "none/Doc.pdf", "x"), ENOENT);
  EXPECT_EQ(testsupport::ReadFileBytes(target), "earlier");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>({"Doc.pdf", "source"}));
  fs::remove(target);
  EXPECT_EQ(plat::CopyFileBeside(source, target, false), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(target), "first page");
}

}  // namespace
