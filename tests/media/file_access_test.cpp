// The checker never waits on another: a lock another process holds
// (`flock -x FILE sleep 300`) is tried again for a short while on the
// process clock and then named; a FIFO with no writer, or anything else
// that is no regular file, is refused at once.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "checker/file_access.h"
#include "checker/file_identity.h"
#include "checker/tail_cut.h"
#include "tests/support/fake_clock.h"
#include "tests/support/held_lock.h"
#include "tests/support/temp_dir.h"

namespace {

using brivo::check::kLockBound;
using brivo::check::LockWithin;
using brivo::check::OpenRegular;
using testsupport::LockHeldElsewhere;

constexpr char kHeld[] = "the file is held by another process: its lock was not had within 2 s";

std::chrono::milliseconds Waited(const testsupport::FakeClock& clock) {
  return std::chrono::milliseconds(clock.TickCount());
}

// Each lock the check takes beside each another process holds: had at once
// where they go together, else tried until the bound and named.
TEST(FileAccess, ALockHeldElsewhereIsWaitedForBrieflyAndNamed) {
  const struct {
    const char* label;
    int held;
    int wanted;
    bool had;
  } cases[] = {
      {"a read beside a reader", LOCK_SH, LOCK_SH, true},
      {"a read beside a writer", LOCK_EX, LOCK_SH, false},
      {"a cut beside a reader", LOCK_SH, LOCK_EX, false},
      {"a cut beside a writer", LOCK_EX, LOCK_EX, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const testsupport::TempDir dir;
    const std::string path = dir.Write("ok.png", "bytes");
    const LockHeldElsewhere holder(path, c.held);
    ASSERT_TRUE(holder.Held());
    testsupport::FakeClock clock;
    const testsupport::ScopedClock scoped(clock);
    std::string why;
    const plat::UniqueFd fd = OpenRegular(path, c.wanted == LOCK_SH ? O_RDONLY : O_WRONLY, why);
    ASSERT_TRUE(fd.valid()) << why;
    EXPECT_EQ(LockWithin(fd.get(), c.wanted, why), c.had);
    EXPECT_EQ(why, c.had ? "" : kHeld);
    // Tried again until the bound, and no longer.
    EXPECT_EQ(Waited(clock), c.had ? std::chrono::milliseconds(0) : kLockBound);
  }
}

// A lock let go while the check tries again is had then.
TEST(FileAccess, ALockLetGoWithinTheBoundIsHad) {
  const testsupport::TempDir dir;
  const std::string path = dir.Write("ok.png", "bytes");
  const plat::UniqueFd other(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(other.get(), LOCK_EX), 0);
  // A clock whose third sleep lets the other open file go.
  struct Releasing : testsupport::FakeClock {
    int fd = -1;
    int sleeps = 0;
    void Sleep(std::chrono::milliseconds duration) override {
      if (++sleeps == 3) ::flock(fd, LOCK_UN);
      FakeClock::Sleep(duration);
    }
  } clock;
  clock.fd = other.get();
  const testsupport::ScopedClock scoped(clock);
  std::string why;
  const plat::UniqueFd fd = OpenRegular(path, O_RDONLY, why);
  ASSERT_TRUE(fd.valid());
  EXPECT_TRUE(LockWithin(fd.get(), LOCK_SH, why)) << why;
  EXPECT_EQ(clock.sleeps, 3);
  EXPECT_LT(Waited(clock), kLockBound);
}

// What is no regular file is refused at once, to read or to write, without
// waiting for a writer or reader; a link is followed only where allowed.
TEST(FileAccess, NoRegularFileIsOpenedOrWaitedOn) {
  const testsupport::TempDir dir;
  const std::string fifo = dir / "fifo.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir / "folder.pdf";
  std::filesystem::create_directory(folder);
  const std::string file = dir.Write("ok.png", "bytes");
  const std::string link = dir / "link.png";
  std::filesystem::create_symlink(file, link);
  const struct {
    const char* label;
    std::string path;
    int flags;
    std::string why;  // empty: opened
    bool noFile;
  } cases[] = {
      {"a FIFO to read", fifo, O_RDONLY, "the path holds no regular file but a FIFO", true},
      {"a FIFO to write", fifo, O_WRONLY, "the path holds no regular file but a FIFO", true},
      {"a folder", folder, O_RDONLY, "the path holds no regular file but a folder", true},
      {"nothing", dir / "gone.png", O_RDONLY, "the path holds no file", true},
      {"a link, not followed", link, O_WRONLY | O_NOFOLLOW, "the path is a link", false},
      {"a link, followed", link, O_RDONLY, "", false},
      {"a file", file, O_RDONLY, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string why;
    bool noFile = !c.noFile;
    const plat::UniqueFd fd = OpenRegular(c.path, c.flags, why, &noFile);
    EXPECT_EQ(fd.valid(), c.why.empty());
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(noFile, c.noFile);
    // Once open, it reads and writes as any file does.
    if (fd.valid()) {
      EXPECT_EQ(::fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
    }
  }
}

// A PDF whose tail the check would cut, while another process reads it
// under its shared lock (`flock -s`): not cut, the lock named, the file as
// it was.
TEST(FileAccess, ATailIsNotCutUnderAnothersLock) {
  const std::string read = "%PDF-1.4 ... %%EOF\n" + std::string(2000, '\0');
  const testsupport::TempDir dir;
  const std::string path = dir.Write("Doc.pdf", read);
  brivo::check::FileIdentity identity;
  ASSERT_TRUE(brivo::check::Identify(path, identity));
  const LockHeldElsewhere reader(path, LOCK_SH);
  ASSERT_TRUE(reader.Held());
  testsupport::FakeClock clock;
  const testsupport::ScopedClock scoped(clock);
  std::string why;
  EXPECT_FALSE(brivo::check::CutTail(path, identity, read.size(), 19, &why));
  EXPECT_EQ(why, kHeld);
  EXPECT_EQ(testsupport::ReadFileBytes(path), read);
}

}  // namespace
