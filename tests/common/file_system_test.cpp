#include "common/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "common/file_handle.h"
#include "common/mod_api.h"
#include "platform/com/error.h"
#include "tests/support/temp_dir.h"
#include "tests/support/com_error.h"
#include "tests/support/scoped_env.h"

namespace {

using testsupport::ScopedEnv;
using testsupport::ErrorNumberOf;

namespace fs = std::filesystem;
using korm::clsFileSystem;
using korm::FileHandle;
using testsupport::ReadFileBytes;
using testsupport::TempDir;

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// ---------------------------------------------------------------- path texts

TEST(FileSystemPaths, BuildPathLeavesOneSeparatorAtTheSeam) {
  struct Case {
    const char* path;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"", "", ""},
      {"", "file.txt", "/file.txt"},
      {"/data/cases", "", "/data/cases/"},
      {"/data/cases/", "", "/data/cases/"},
      {"/data/cases", "file.txt", "/data/cases/file.txt"},
      {"/data/cases/", "file.txt", "/data/cases/file.txt"},
      {"/data/cases", "/file.txt", "/data/cases/file.txt"},
      {"/data/cases/", "/file.txt", "/data/cases/file.txt"},
      {"/data//", "//file.txt", "/data///file.txt"},  // only one separator goes
      {"", "/", "/"},
  };
  clsFileSystem fs;
  for (const auto& c : cases) EXPECT_EQ(fs.BuildPath(c.path, c.name), c.expected) << c.path << " + " << c.name;
}

TEST(FileSystemPaths, GetNamePartSplitsAtTheLastDot) {
  struct Case {
    const char* text;
    const char* name;
    const char* suffix;
  };
  const Case cases[] = {
      {"report.pdf", "report", ".pdf"},
      {"report", "report", ""},
      {"archive.tar.gz", "archive.tar", ".gz"},
      {"/data/v1.2/readme", "/data/v1", ".2/readme"},  // the search does not stop at a separator
      {".profile", "", ".profile"},
      {"name.", "name", "."},
      {"", "", ""},
  };
  clsFileSystem fs;
  for (const auto& c : cases) {
    std::string name = "x", suffix = "x";
    fs.GetNamePart(c.text, &name, &suffix);
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(suffix, c.suffix) << c.text;
  }
  fs.GetNamePart("a.b");  // both outputs are optional
}

TEST(FileSystemPaths, GetPathPartSplitsAtTheLastSeparator) {
  struct Case {
    const char* text;
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"/data/cases/file.txt", "/data/cases", "file.txt"},
      {"/data/cases/", "/data", "cases"},  // a trailing separator makes the last folder the name
      {"ab/file.txt", "ab", "file.txt"},
      {"a/file.txt", "", "a/file.txt"},  // a separator at position 2 does not split
      {"file.txt", "", "file.txt"},
      {"/file.txt", "/file.txt", ""},  // an absolute text with no split is all path
      {"/", "", ""},
      {"//", "/", ""},
      {"", "", ""},
  };
  clsFileSystem fs;
  for (const auto& c : cases) {
    std::string path = "x", name = "x";
    fs.GetPathPart(c.text, &path, &name);
    EXPECT_EQ(path, c.path) << c.text;
    EXPECT_EQ(name, c.name) << c.text;
  }
}

TEST(FileSystemPaths, TrimNullAndMoveString) {
  EXPECT_EQ(korm::TrimNull(std::string("abc\0def", 7)), "abc");
  EXPECT_EQ(korm::TrimNull(std::string("\0abc", 4)), "");
  EXPECT_EQ(korm::TrimNull("abc"), "abc");
  std::string target = "old", value = "new";
  korm::MoveString(target, value);
  EXPECT_EQ(target, "new");
  EXPECT_EQ(value, "old");
}

// ------------------------------------------------------------ environment

TEST(FileSystemEnvironment, ReadsVariablesWhole) {
  clsFileSystem fs;
  const std::string longValue(300, 'v');
  ScopedEnv set("KORM_FS_TEST_VAR", longValue);
  EXPECT_EQ(fs.GetEnvironmentVar("KORM_FS_TEST_VAR"), longValue);
  ScopedEnv unset("KORM_FS_TEST_VAR", std::nullopt);
  EXPECT_EQ(fs.GetEnvironmentVar("KORM_FS_TEST_VAR"), "");
}

TEST(FileSystemEnvironment, TemporaryFolderComesFromTmpdir) {
  clsFileSystem fs;
  {
    ScopedEnv tmp("TMPDIR", "/var/tmp/korm");
    EXPECT_EQ(fs.GetSpecialFolder(korm::TemporaryFolder), "/var/tmp/korm");
  }
  {
    ScopedEnv tmp("TMPDIR", "");
    EXPECT_EQ(fs.GetSpecialFolder(korm::TemporaryFolder), "/tmp");
  }
  EXPECT_EQ(fs.GetSpecialFolder(static_cast<korm::SpecialFolderConst>(5)), "");
}

// ------------------------------------------------------------- time stamps

korm::FILETIME FileTimeOf(uint64_t ticks) {
  return {static_cast<uint32_t>(ticks & 0xFFFFFFFFu), static_cast<uint32_t>(ticks >> 32)};
}
constexpr uint64_t kTicksPerSecond = 10'000'000;
constexpr uint64_t kUnixEpochTicks = 116'444'736'000'000'000;

TEST(FileSystemTimes, FileTimeToDateGivesLocalWholeSeconds) {
  clsFileSystem fs;
  struct Case {
    const char* tz;
    uint64_t ticks;
    double expected;
  };
  const Case cases[] = {
      // 1970-01-01 00:00:00.9999999 UTC
      {"UTC0", kUnixEpochTicks + kTicksPerSecond - 1, 25569.0},
      {"UTC0", 0, -109205.0},  // 1601-01-01
      // 2024-07-15 12:00:00 UTC is 14:00 in Central European summer time ...
      {"CET-1CEST,M3.5.0,M10.5.0/3", (1721044800ull) * kTicksPerSecond + kUnixEpochTicks, 45488.0 + 14.0 / 24},
      // ... and 2024-01-15 12:00:00 UTC is 13:00 in winter, whatever the season now.
      {"CET-1CEST,M3.5.0,M10.5.0/3", (1705320000ull) * kTicksPerSecond + kUnixEpochTicks, 45306.0 + 13.0 / 24},
  };
  for (const auto& c : cases) {
    ScopedEnv tz("TZ", c.tz);
    EXPECT_DOUBLE_EQ(fs.FileTimeToDate(FileTimeOf(c.ticks)).days, c.expected) << c.tz << " " << c.ticks;
  }
  EXPECT_EQ(fs.FileTimeToDate(korm::FILETIME{0, 0x80000000u}).days, 0.0);
  EXPECT_EQ(fs.FileTimeToDate(korm::kUnknownFileTime).days, 0.0);
}

// --------------------------------------------------------- handles, bytes

class FileSystemFiles : public ::testing::Test {
 protected:
  TempDir dir;
  clsFileSystem fs;
};

TEST_F(FileSystemFiles, WriteBytesPutsTheMarkOnlyIntoAnEmptyFile) {
  struct Case {
    const char* label;
    std::optional<std::string> before;
    bool append;
    bool unicode;
    std::string after;
  };
  const std::string bom = "\xFF\xFE";
  const Case cases[] = {
      {"new file", std::nullopt, false, true, bom + "data"},
      {"emptied file", "old", false, true, bom + "data"},
      {"empty file appended", "", true, true, bom + "data"},
      {"filled file appended", "old", true, true, "olddata"},
      {"plain append", "old", true, false, "olddata"},
      {"plain write", "old", false, false, "data"},
      {"new file appended", std::nullopt, true, false, "data"},
  };
  for (const auto& c : cases) {
    const std::string path = dir / (std::string(c.label) + ".bin");
    if (c.before) dir.Write(std::string(c.label) + ".bin", *c.before);
    EXPECT_TRUE(fs.WriteBytesToFile(path, Bytes("data"), c.append, c.unicode)) << c.label;
    EXPECT_EQ(ReadFileBytes(path), c.after) << c.label;
  }
}

// No bytes raise before the file is touched: a failed download never leaves
// an empty or emptied file behind for a later step to take as written.
TEST_F(FileSystemFiles, WriteBytesWithNoBytesRaisesAndLeavesTheFileAsItWas) {
  const struct {
    const char* label;
    bool exists;
    bool append;
    bool unicode;
  } cases[] = {
      {"new file", false, false, false},
      {"new unicode file", false, false, true},
      {"existing file overwritten", true, false, true},
      {"existing file appended", true, true, false},
  };
  for (const auto& c : cases) {
    const std::string name = std::string("nothing_") + (c.exists ? "old" : "new") + (c.append ? "_a" : "") +
                             (c.unicode ? "_u" : "") + ".bin";
    const std::string path = c.exists ? dir.Write(name, "old") : dir / name;
    EXPECT_EQ(ErrorNumberOf([&] { fs.WriteBytesToFile(path, {}, c.append, c.unicode); }),
              com::kErrSubscriptOutOfRange)
        << c.label;
    EXPECT_EQ(std::filesystem::exists(path), c.exists) << c.label;
    if (c.exists) {
      EXPECT_EQ(ReadFileBytes(path), "old") << c.label;
    }
  }
}

TEST_F(FileSystemFiles, WritingResetsAReadOnlyFile) {
  const std::string path = dir.Write("ro.txt", "old");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_TRUE(fs.WriteBytesToFile(path, Bytes("new"), false, false));
  EXPECT_EQ(ReadFileBytes(path), "new");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
}

TEST_F(FileSystemFiles, UnknownHandleModesFailYetResetReadOnly) {
  for (int mode : {0, 4}) {
    const std::string path = dir.Write("ro" + std::to_string(mode), "x");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(fs.GetFileHandle(path, mode), -1);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR) << mode;
  }
  // Reading leaves the attributes alone.
  const std::string path = dir.Write("ro1", "x");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  FileHandle h(fs.GetFileHandle(path, 1));
  EXPECT_TRUE(h.valid());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_FALSE(st.st_mode & S_IWUSR);
}

// A link or a FIFO standing at the name: writing never goes through the link
// (nor changes the mode of what it points at), and nothing waits on a FIFO.
TEST_F(FileSystemFiles, HandlesNeverWriteThroughALinkNorWaitOnAFifo) {
  const std::string outside = dir.Write("outside/kept", "kept");
  ASSERT_EQ(::chmod(outside.c_str(), 0444), 0);
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string link = dir / "link";
  std::filesystem::create_symlink(outside, link);
  const struct {
    const char* label;
    std::string path;
    int mode;
    bool opens;
  } cases[] = {
      {"write through a link", link, 2, false},  {"append through a link", link, 3, false},
      {"read through a link", link, 1, true},    {"read a FIFO", fifo, 1, false},
      {"write a FIFO", fifo, 2, false},          {"append to a FIFO", fifo, 3, false},
  };
  for (const auto& c : cases) {
    const FileHandle h(fs.GetFileHandle(c.path, c.mode));
    EXPECT_EQ(h.valid(), c.opens) << c.label;
  }
  EXPECT_FALSE(fs.WriteBytesToFile(link, Bytes("new"), true, true));
  EXPECT_EQ(ReadFileBytes(outside), "kept");
  struct stat st {};
  ASSERT_EQ(::stat(outside.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST_F(FileSystemFiles, AWriterSharesWithNoOneAndReadersShareWithReaders) {
  const std::string path = dir.Write("shared.txt", "keep");
  {
    FileHandle reader(fs.GetFileHandle(path, 1));
    ASSERT_TRUE(reader.valid());
    FileHandle second(fs.GetFileHandle(path, 1));
    EXPECT_TRUE(second.valid());
    EXPECT_EQ(fs.GetFileHandle(path, 2), -1);
    EXPECT_EQ(fs.GetFileHandle(path, 3), -1);
    // A refused writer does not empty the file.
    EXPECT_FALSE(fs.WriteBytesToFile(path, Bytes("lost"), false, false));
    EXPECT_EQ(ReadFileBytes(path), "keep");
  }
  {
    FileHandle writer(fs.GetFileHandle(path, 3));
    ASSERT_TRUE(writer.valid());
    EXPECT_EQ(fs.GetFileHandle(path, 1), -1);
    EXPECT_EQ(fs.GetFileHandle(path, 2), -1);
    EXPECT_FALSE(fs.WriteBytesToFile(path, Bytes("more"), true, false));
    EXPECT_EQ(fs.LoadFileToStream(path), nullptr);
  }
  EXPECT_TRUE(fs.WriteBytesToFile(path, Bytes("more"), true, false));
  EXPECT_EQ(ReadFileBytes(path), "keepmore");
}

TEST_F(FileSystemFiles, HandlesOpenOnlyWhatTheirModeAllows) {
  EXPECT_EQ(fs.GetFileHandle(dir / "missing", 1), -1);
  EXPECT_EQ(fs.GetFileHandle(dir.path(), 1), -1);  // a folder is no file
  FileHandle created(fs.GetFileHandle(dir / "new", 2));
  EXPECT_TRUE(created.valid());
  EXPECT_TRUE(fs.FileExists(dir / "new"));
}

TEST_F(FileSystemFiles, LoadFileToStreamReadsTheWholeFile) {
  const std::string path = dir.Write("data.bin", std::string("a\0b\xFF", 4));
  const auto stream = fs.LoadFileToStream(path);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Position(), 0u);
  EXPECT_EQ(stream->Bytes(), (std::vector<uint8_t>{'a', 0, 'b', 0xFF}));
  EXPECT_EQ(fs.LoadFileToStream(dir / "missing"), nullptr);
  const std::string empty = dir.Write("empty.bin", "");
  EXPECT_EQ(ErrorNumberOf([&] { fs.LoadFileToStream(empty); }), com::kErrSubscriptOutOfRange);
  // The failed load let its handle go: a writer gets in.
  EXPECT_TRUE(fs.WriteBytesToFile(empty, Bytes("x"), false, false));
}

TEST_F(FileSystemFiles, DesktopMembersAnswerNothing) {
  const std::string path = dir.Write("a.png", "x");
  std::string typeName = "x";
  EXPECT_EQ(fs.FileExtractIcon(path, typeName), nullptr);
  EXPECT_EQ(typeName, "");
  EXPECT_EQ(fs.LoadPicture(path), nullptr);
  int32_t left = 1, top = 1, width = 1, height = 1;
  korm::GetWorkArea(left, top, width, height, true);
  EXPECT_EQ(left + top + width + height, 0);
}

TEST_F(FileSystemFiles, CreateFolderMakesExactlyOneLevel) {
  EXPECT_NE(fs.CreateFolder(dir / "a"), 0);
  EXPECT_TRUE(fs.FolderExists(dir / "a"));
  EXPECT_FALSE(fs.FileExists(dir / "a"));
  EXPECT_EQ(fs.CreateFolder(dir / "a"), 0);
  EXPECT_EQ(fs.CreateFolder(dir / "b/c"), 0);
  EXPECT_FALSE(fs.FolderExists(dir / "b"));
  EXPECT_EQ(fs.CreateFolder(""), 0);
}

// ------------------------------------------- copy, move, delete, rename

TEST_F(FileSystemFiles, CopyFileReplacesOnlyWithTheOverwriteFlag) {
  const std::string src = dir.Write("src.txt", "new");
  const std::string dst = dir.Write("dst.txt", "old");
  EXPECT_NE(fs.CopyFile(src, dst, false, true), 0);
  EXPECT_EQ(ReadFileBytes(dst), "old");
  EXPECT_EQ(fs.CopyFile(src, dst, true, true), 0);
  EXPECT_EQ(ReadFileBytes(dst), "new");
  // Missing destination folders are made.
  EXPECT_EQ(fs.CopyFile(src, dir / "x/y/copy.txt"), 0);
  EXPECT_EQ(ReadFileBytes(dir / "x/y/copy.txt"), "new");
  EXPECT_EQ(ReadFileBytes(src), "new");
  EXPECT_NE(fs.CopyFile(dir / "missing.txt", dir / "z.txt"), 0);
  EXPECT_NE(fs.CopyFile(src, src), 0);
  EXPECT_EQ(ReadFileBytes(src), "new");
}

TEST_F(FileSystemFiles, MoveFileReplacesOnlyWithTheOverwriteFlag) {
  const std::string src = dir.Write("src.txt", "new");
  const std::string dst = dir.Write("dst.txt", "old");
  EXPECT_NE(fs.MoveFile(src, dst, false), 0);
  EXPECT_EQ(ReadFileBytes(src), "new");
  EXPECT_EQ(ReadFileBytes(dst), "old");
  EXPECT_EQ(fs.MoveFile(src, dst), 0);
  EXPECT_FALSE(fs.FileExists(src));
  EXPECT_EQ(ReadFileBytes(dst), "new");
  EXPECT_EQ(fs.MoveFile(dst, dir / "sub/moved.txt"), 0);
  EXPECT_EQ(ReadFileBytes(dir / "sub/moved.txt"), "new");
}

TEST_F(FileSystemFiles, DeleteFileIsPermanentAndIgnoresForce) {
  for (bool force : {false, true}) {
    const std::string path = dir.Write("f.txt", "x");
    EXPECT_EQ(fs.DeleteFile(path, force, true), 0);
    EXPECT_FALSE(fs.FileExists(path));
    EXPECT_NE(fs.DeleteFile(path, force, true), 0);
  }
}

TEST_F(FileSystemFiles, DeleteWithWildcardsTakesOnlyTheMatches) {
  dir.Write("a.tmp", "x");
  dir.Write("b.TMP", "x");
  dir.Write("keep.txt", "x");
  EXPECT_EQ(fs.DeleteFile(dir / "*.tmp"), 0);
  EXPECT_FALSE(fs.FileExists(dir / "a.tmp"));
  EXPECT_FALSE(fs.FileExists(dir / "b.TMP"));
  EXPECT_TRUE(fs.FileExists(dir / "keep.txt"));
  EXPECT_NE(fs.DeleteFile(dir / "*.tmp"), 0);  // nothing matches any more
}

TEST_F(FileSystemFiles, RenameFileNeverReplaces) {
  const std::string a = dir.Write("a.txt", "a");
  const std::string b = dir.Write("b.txt", "b");
  EXPECT_NE(fs.RenameFile(a, b), 0);
  EXPECT_EQ(ReadFileBytes(a), "a");
  EXPECT_EQ(ReadFileBytes(b), "b");
  EXPECT_EQ(fs.RenameFile(a, dir / "c.txt"), 0);
  EXPECT_FALSE(fs.FileExists(a));
  EXPECT_EQ(ReadFileBytes(dir / "c.txt"), "a");
}

TEST_F(FileSystemFiles, FolderOperationsWorkOnWholeTrees) {
  dir.Write("src/one.txt", "1");
  dir.Write("src/sub/two.txt", "2");
  EXPECT_EQ(fs.CopyFolder(dir / "src/", dir / "copy"), 0);
  EXPECT_EQ(ReadFileBytes(dir / "copy/sub/two.txt"), "2");
  EXPECT_EQ(ReadFileBytes(dir / "src/one.txt"), "1");

  EXPECT_EQ(fs.RenameFolder(dir / "copy/", dir / "renamed/"), 0);
  EXPECT_TRUE(fs.FolderExists(dir / "renamed/sub"));
  EXPECT_NE(fs.RenameFolder(dir / "renamed", dir / "src"), 0);

  EXPECT_EQ(fs.MoveFolder(dir / "renamed", dir / "deep/moved"), 0);
  EXPECT_FALSE(fs.FolderExists(dir / "renamed"));
  EXPECT_EQ(ReadFileBytes(dir / "deep/moved/one.txt"), "1");

  EXPECT_NE(fs.CopyFolder(dir / "src", dir / "src/sub/inside"), 0);  // never into itself
  EXPECT_EQ(fs.DeleteFolder(dir / "deep/", false, true), 0);
  EXPECT_FALSE(fs.FolderExists(dir / "deep"));
}

TEST_F(FileSystemFiles, CopyFolderOntoAFolderMergesAndHonoursOverwrite) {
  dir.Write("src/same.txt", "new");
  dir.Write("src/only.txt", "only");
  dir.Write("dst/same.txt", "old");
  EXPECT_NE(fs.CopyFolder(dir / "src", dir / "dst", false), 0);
  EXPECT_EQ(ReadFileBytes(dir / "dst/same.txt"), "old");
  EXPECT_EQ(fs.CopyFolder(dir / "src", dir / "dst", true), 0);
  EXPECT_EQ(ReadFileBytes(dir / "dst/same.txt"), "new");
  EXPECT_EQ(ReadFileBytes(dir / "dst/only.txt"), "only");
}

TEST_F(FileSystemFiles, MovingAFoldersContentMergesIntoTheTarget) {
  // An update unpacked into U replaces the files of F and keeps F's others.
  dir.Write("U/app.bin", "v2");
  dir.Write("U/lib/core.so", "v2");
  dir.Write("F/app.bin", "v1");
  dir.Write("F/lib/core.so", "v1");
  dir.Write("F/lib/plugin.so", "v1");
  dir.Write("F/settings.xml", "mine");
  EXPECT_EQ(fs.MoveFolder(dir / "U/*", dir / "F", true, true), 0);
  EXPECT_EQ(ReadFileBytes(dir / "F/app.bin"), "v2");
  EXPECT_EQ(ReadFileBytes(dir / "F/lib/core.so"), "v2");
  EXPECT_EQ(ReadFileBytes(dir / "F/lib/plugin.so"), "v1");
  EXPECT_EQ(ReadFileBytes(dir / "F/settings.xml"), "mine");
  EXPECT_TRUE(fs.FolderExists(dir / "U"));
  EXPECT_TRUE(fs.EnumFilesFromFolder(dir / "U")->Count() == 0);
  EXPECT_TRUE(fs.EnumFoldersFromFolder(dir / "U")->Count() == 0);
}

}  // namespace

namespace {

// A link in the target is replaced or refused as the item it is, never gone
// through; a link in the source moves as the link.
TEST_F(FileSystemFiles, MovingNeverGoesThroughALink) {
  const struct {
    const char* label;
    const char* sourceItem;  // below U; a trailing '/' makes it a folder
    const char* targetLink;  // below F, pointing at ../outside/<it>
    int32_t result;
    bool linkStays;
  } cases[] = {
      {"folder onto a link to a folder", "lib/", "lib", ENOTDIR, true},
      {"file onto a link to a folder", "lib", "lib", 0, false},
      {"file onto a link to a file", "app.cfg", "app.cfg", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir d;
    d.Write("outside/lib/old.so", "outside");
    d.Write("outside/app.cfg", "outside");
    std::string item = c.sourceItem;
    if (item.back() == '/') d.Write("U/" + item + "x", "update");
    else d.Write("U/" + item, "update");
    std::filesystem::create_directories(d / "F");
    std::filesystem::create_symlink(std::string("../outside/") + c.targetLink, d / ("F/" + std::string(c.targetLink)));
    EXPECT_EQ(fs.MoveFolder(d / "U/*", d / "F", true, true), c.result);
    EXPECT_FALSE(std::filesystem::exists(d / "outside/lib/x"));
    EXPECT_EQ(ReadFileBytes(d / "outside/app.cfg"), "outside");
    EXPECT_EQ(ReadFileBytes(d / "outside/lib/old.so"), "outside");
    EXPECT_EQ(std::filesystem::is_symlink(d / ("F/" + std::string(c.targetLink))), c.linkStays);
  }
  // A link in the source: the link moves, what it points at stays.
  dir.Write("outside/data.txt", "outside");
  std::filesystem::create_directories(dir / "U");
  std::filesystem::create_directories(dir / "F/data");
  std::filesystem::create_symlink("../outside", dir / "U/data");
  EXPECT_EQ(fs.MoveFolder(dir / "U/*", dir / "F", true, true), EISDIR);
  EXPECT_EQ(ReadFileBytes(dir / "outside/data.txt"), "outside");
  EXPECT_FALSE(std::filesystem::exists(dir / "F/data/data.txt"));
}

// A move looks over every item before the first one moves: what its rules
// refuse anywhere in the tree leaves source and target as they were, and
// names the item.
TEST_F(FileSystemFiles, AMoveRefusedAnywhereMovesNothingAndNamesTheItem) {
  const struct {
    const char* label;
    const char* inTarget;  // below F; a trailing '/' makes it a folder
    const char* refusedAt;
    int32_t result;
  } cases[] = {
      {"folder onto a file", "lib", "lib", ENOTDIR},
      {"file onto a folder", "z.txt/", "z.txt", EISDIR},
      {"folder onto a file inside a merged folder", "data/sub", "data/sub", ENOTDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir d;
    d.Write("U/a.txt", "new");
    d.Write("U/data/sub/x", "new");
    d.Write("U/lib/core.so", "new");
    d.Write("U/z.txt", "new");
    d.Write("F/a.txt", "old");
    std::string item = c.inTarget;
    if (item.back() == '/') d.Write("F/" + item + "keep", "old");
    else d.Write("F/" + item, "old");
    std::string failedAt;
    EXPECT_EQ(fs.MoveFolder(d / "U/*", d / "F", true, true, &failedAt), c.result);
    EXPECT_EQ(failedAt, d / ("F/" + std::string(c.refusedAt)));
    EXPECT_EQ(ReadFileBytes(d / "F/a.txt"), "old");
    EXPECT_EQ(ReadFileBytes(d / "U/a.txt"), "new");
    EXPECT_EQ(ReadFileBytes(d / "U/z.txt"), "new");
    EXPECT_FALSE(fs::exists(d / "F/data/sub/x"));
    EXPECT_FALSE(fs::exists(d / "F/lib/core.so"));
  }
}

}  // namespace
