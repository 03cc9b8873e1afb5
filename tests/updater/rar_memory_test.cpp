// What the updater holds while it reads a large archive: the archive once,
// whether it needs a rewrite (encrypted) or not (plain); a 300 MB update
// once peaked at three times its size. Measured with the test program's
// own allocation meter on an entry of 1.5 MiB (more than one slice of the
// cipher), so no test needs a big file.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include "common/file_handle.h"

#include "tests/support/rar_writer.h"
#include "tests/updater/heap_meter.h"
#include "tests/updater/updater_world.h"
#include "updater/rar_prepare.h"
#include "updater/tk_unrar.h"

namespace {

using testsupport::RarTestOptions;

constexpr size_t kEntry = size_t{3} << 19;
// Headers, names and the reader's blocks: far below the entry.
constexpr size_t kSlack = size_t{1} << 18;

struct MemoryCase {
  const char* label;
  bool rar5;
  bool encrypted;
  bool encryptHeaders;
};

const MemoryCase kCases[] = {
    {"rar5 plain", true, false, false},
    {"rar5 encrypted data", true, true, false},
    {"rar5 encrypted headers", true, true, true},
    {"rar4 plain", false, false, false},
    {"rar4 encrypted data", false, true, false},
};

std::string Archive(const MemoryCase& c) {
  RarTestOptions o;
  if (c.encrypted) o.password = "pw";
  o.encryptHeaders = c.encryptHeaders;
  o.kdfCount = 1;
  const std::vector<testsupport::RarTestEntry> entries = {{"small.txt", "small"}, {"big.bin", std::string(kEntry, 'b')}};
  return c.rar5 ? testsupport::WriteRar5Archive(entries, o) : testsupport::WriteRar4Archive(entries, o);
}

TEST(ArchiveMemory, PreparingAnArchiveHoldsNoSecondCopyOfIt) {
  for (const MemoryCase& c : kCases) {
    const std::string archive = Archive(c);
    std::vector<uint8_t> bytes(archive.begin(), archive.end());
    tarnex::PreparedArchive out;
    const updatertest::HeapMeter meter;
    ASSERT_EQ(tarnex::PrepareArchive(std::move(bytes), [] { return std::string("pw"); }, out),
              tarnex::PrepareStatus::kOk)
        << c.label;
    EXPECT_LT(meter.PeakAbove(), kSlack) << c.label;
    EXPECT_EQ(out.files.size(), 2u) << c.label;
  }
}

TEST(ArchiveMemory, TestingAnArchiveHoldsItOnce) {
  updatertest::ProgramFolderScope world;
  for (const MemoryCase& c : kCases) {
    const std::string path = world.dir().Write("big.rar", Archive(c));
    tarnex::CTKUnrar unrar;
    const updatertest::HeapMeter meter;
    EXPECT_TRUE(unrar.TestRarFiles(path, c.encrypted ? "pw" : "")) << c.label << ": " << unrar.strLastErrorMsg();
    EXPECT_LT(meter.PeakAbove(), kEntry + kSlack) << c.label;
  }
}

// A file's size is only what it claims: a sparse file declares gigabytes it
// does not hold. Without a RAR signature it is refused before anything is
// sized from it; with one, only what the readers reach is read.
TEST(ArchiveMemory, TheSizeAFileDeclaresIsNeverHeld) {
  constexpr off_t kDeclared = off_t{4} << 30;
  RarTestOptions o;
  o.password = "pw";
  o.kdfCount = 1;
  const std::string valid = testsupport::WriteRar5Archive({{"client.bin", "new client"}}, o);
  const struct {
    const char* label;
    std::string head;
    bool opens;
  } cases[] = {
      {"no signature", "", false},
      {"text", "not an archive", false},
      {"a valid archive, then a hole", valid, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    updatertest::ProgramFolderScope world;
    const std::string path = world.dir().Write("big.rar", c.head);
    {
      const korm::FileHandle fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
      ASSERT_TRUE(fd.valid());
      ASSERT_EQ(::ftruncate(fd.get(), kDeclared), 0);
    }
    updatertest::RecordingListener events;
    tarnex::CTKUnrar unrar(&events);
    const updatertest::HeapMeter meter;
    const std::string scratch = world / "Update";
    EXPECT_EQ(unrar.ExtractRarFiles(path, scratch, "pw"), c.opens) << unrar.strLastErrorMsg();
    EXPECT_LT(meter.PeakAbove(), kSlack);
    if (c.opens) {
      EXPECT_EQ(testsupport::ReadFileBytes(scratch + "/client.bin"), "new client");
    } else {
      EXPECT_EQ(events.events, std::vector<std::string>{"OpenError 13 File is not RAR archive"});
    }
  }
}

}  // namespace
