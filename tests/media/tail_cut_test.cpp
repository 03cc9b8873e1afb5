// The checker cuts a PDF's tail only from the file it read: a file put at
// the path meanwhile (renamed over it, or written again in place, also at
// its length), a link there, a FIFO or a file of more than one name is left
// as it is; a file another check cut first is already as it should be.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

#include "checker/file_identity.h"
#include "checker/tail_cut.h"
#include "tests/support/temp_dir.h"

namespace {

using brivo::check::CutTail;
using brivo::check::FileIdentity;
using brivo::check::Identify;

TEST(TailCut, OnlyTheFileReadIsCut) {
  const std::string read = "%PDF-1.4 ... %%EOF\n" + std::string(2000, '\0');
  const std::size_t keep = 19;
  const std::string newer = "a newer download";
  const struct {
    const char* label;
    std::function<void(const testsupport::TempDir&, const std::string&)> meanwhile;
    bool cut;
    std::string left;  // at the path afterwards
    std::string why = "the path no longer holds the file read";
  } cases[] = {
      {"nothing happened", [](const testsupport::TempDir&, const std::string&) {}, true, read.substr(0, keep), ""},
      {"another check cut it first",
       [&](const testsupport::TempDir&, const std::string& path) { std::filesystem::resize_file(path, keep); }, true,
       read.substr(0, keep), ""},
      {"a newer file renamed over it",
       [&](const testsupport::TempDir& dir, const std::string& path) {
         std::filesystem::rename(dir.Write("newer.part", newer), path);
       },
       false, newer},
      {"written again in place", [&](const testsupport::TempDir& dir, const std::string&) { dir.Write("Doc.pdf", newer); },
       false, newer},
      {"a link put in its place",
       [&](const testsupport::TempDir& dir, const std::string& path) {
         const std::string target = dir.Write("elsewhere.pdf", read);
         std::filesystem::remove(path);
         std::filesystem::create_symlink(target, path);
       },
       false, read, "the path is a link"},
      {"a FIFO put in its place",
       [](const testsupport::TempDir&, const std::string& path) {
         std::filesystem::remove(path);
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       },
       false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const testsupport::TempDir dir;
    const std::string path = dir.Write("Doc.pdf", read);
    FileIdentity identity;
    ASSERT_TRUE(Identify(path, identity));
    c.meanwhile(dir, path);
    std::string why;
    EXPECT_EQ(CutTail(path, identity, read.size(), keep, &why), c.cut);
    EXPECT_EQ(why, c.why);
    if (std::filesystem::is_fifo(path)) continue;
    EXPECT_EQ(testsupport::ReadFileBytes(path), c.left);
  }
}

// A writer that changed the file in place after it was read (its length
// kept), or a second name given to it, keeps the file from being cut: the
// bytes there were never checked, or the cut would shorten every name.
// The file came with the server's time (as curl -R keeps it), so that a
// write sets a time of its own whatever the clock's grain.
TEST(TailCut, AFileChangedOrNamedTwiceAfterItsReadIsNotCut) {
  const std::string read = "%PDF-1.4 ... %%EOF\n" + std::string(2000, '\0');
  const std::string rewritten = "%PDF-1.4 ... %%EOF\n" + std::string(2000, 'x');
  const std::size_t keep = 19;
  const timespec served[2] = {{946684800, 0}, {946684800, 0}};
  const auto rewrite = [&](const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, rewritten.data(), rewritten.size(), 0), static_cast<ssize_t>(rewritten.size()));
    ::close(fd);
  };
  const struct {
    const char* label;
    std::function<void(const testsupport::TempDir&, const std::string&, FileIdentity&)> meanwhile;
    std::string left;  // at the path afterwards
    std::string why;
    bool twoNames = false;
  } cases[] = {
      {"rewritten in place at its length",
       [&](const testsupport::TempDir&, const std::string& path, FileIdentity&) { rewrite(path); }, rewritten,
       "the file changed after it was read"},
      // The change time cannot be set back; the check read the file a
      // second before the writer came.
      {"rewritten, its modification time set back",
       [&](const testsupport::TempDir&, const std::string& path, FileIdentity& identity) {
         --identity.changed.tv_sec;
         rewrite(path);
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), served, 0), 0);
       },
       rewritten, "the file changed after it was read"},
      {"given a second name",
       [](const testsupport::TempDir& dir, const std::string& path, FileIdentity&) {
         std::filesystem::create_hard_link(path, dir / "Other.pdf");
       },
       read, "the file has more than one name", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const testsupport::TempDir dir;
    const std::string path = dir.Write("Doc.pdf", read);
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), served, 0), 0);
    FileIdentity identity;
    ASSERT_TRUE(Identify(path, identity));
    c.meanwhile(dir, path, identity);
    std::string why;
    EXPECT_FALSE(CutTail(path, identity, read.size(), keep, &why));
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(testsupport::ReadFileBytes(path), c.left);
    if (c.twoNames) {
      EXPECT_EQ(testsupport::ReadFileBytes(dir / "Other.pdf"), c.left);
    }
  }
  // A file of two names from the start is not cut either.
  const testsupport::TempDir dir;
  const std::string path = dir.Write("Doc.pdf", read);
  std::filesystem::create_hard_link(path, dir / "Other.pdf");
  FileIdentity identity;
  ASSERT_TRUE(Identify(path, identity));
  std::string why;
  EXPECT_FALSE(CutTail(path, identity, read.size(), keep, &why));
  EXPECT_EQ(why, "the file has more than one name");
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "Other.pdf"), read);
}

// Two checks that read the file before either cut it: the second waits for
// the first's cut, finds the file cut and leaves it be, so the times the
// first took as its verdict's stay. (Cut twice, the file would get new
// times, and the first's verdict would no longer hold for it.)
TEST(TailCut, ASecondCutWaitsForTheFirstAndLeavesItsFile) {
  const std::string read = "%PDF-1.4 ... %%EOF\n" + std::string(2000, '\0');
  const std::size_t keep = 19;
  const testsupport::TempDir dir;
  const std::string path = dir.Write("Doc.pdf", read);
  FileIdentity identity;
  ASSERT_TRUE(Identify(path, identity));
  // The first check, in the midst of its cut.
  const int first = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(first, 0);
  ASSERT_EQ(::flock(first, LOCK_EX), 0);
  bool secondCut = false;
  FileIdentity afterSecond;
  std::thread second([&] { secondCut = CutTail(path, identity, read.size(), keep, nullptr, &afterSecond); });
  // Time for the second to come as far as it may.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(::ftruncate(first, static_cast<off_t>(keep)), 0);
  FileIdentity afterFirst;
  ASSERT_TRUE(brivo::check::IdentifyOpen(first, afterFirst));
  ::close(first);
  second.join();
  EXPECT_TRUE(secondCut);
  EXPECT_TRUE(brivo::check::SameFile(afterSecond, afterFirst));
  EXPECT_EQ(brivo::check::NotTheFileChecked(path, afterFirst), "");
  EXPECT_EQ(testsupport::ReadFileBytes(path), read.substr(0, keep));
}

// The file read, still at its path, that the system will not let be opened
// for writing (here: another holder's lease) is not cut, and the cause said
// is the system's, not a change of the file.
TEST(TailCut, ASystemRefusalIsSaidAsItsOwnCause) {
  const std::string read = "%PDF-1.4 ... %%EOF\n" + std::string(2000, '\0');
  const testsupport::TempDir dir;
  const std::string path = dir.Write("Doc.pdf", read);
  FileIdentity identity;
  ASSERT_TRUE(Identify(path, identity));
  // The holder is told of the breaking open by SIGIO, which would end the test.
  struct IgnoreSigio {
    void (*given)(int) = ::signal(SIGIO, SIG_IGN);
    ~IgnoreSigio() { ::signal(SIGIO, given); }
  } ignore;
  const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  if (::fcntl(holder, F_SETLEASE, F_RDLCK) != 0) {
    ::close(holder);
    GTEST_SKIP() << "no leases on this file system";
  }
  std::string why;
  EXPECT_FALSE(CutTail(path, identity, read.size(), 19, &why));
  ::fcntl(holder, F_SETLEASE, F_UNLCK);
  ::close(holder);
  EXPECT_EQ(why.rfind("it cannot be opened for writing: ", 0), 0u) << why;
  EXPECT_EQ(testsupport::ReadFileBytes(path), read);
}

// Which file a check was about travels to the host as a line of text: read
// back, it names the same file in the same state; what is not one whole
// identity is none.
TEST(FileIdentityText, ReadBackAsItWasAndNothingElse) {
  const testsupport::TempDir dir;
  const std::string path = dir.Write("a.pdf", "%PDF-1.4\n");
  FileIdentity taken;
  ASSERT_TRUE(Identify(path, taken));
  FileIdentity read;
  ASSERT_TRUE(brivo::check::IdentityFromText(brivo::check::IdentityText(taken), read));
  EXPECT_TRUE(brivo::check::SameFile(read, taken));
  EXPECT_EQ(brivo::check::NotTheFileChecked(path, read), "");
  for (const char* text : {"", "1 2 3 4 5 6", "1 2 3 4 5 6 7 8", "1 2 3 4 5 6 x", "-1 2 3 4 5 6 7", "1 2 3 4 5 6 7x"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(brivo::check::IdentityFromText(text, read));
  }
}

}  // namespace
