// A run proves the archive and then extracts it: both read the same salts,
// and each derivation costs up to seconds (2^24 rounds), so a run derives
// each salt's key once. Both once prepared the archive with keys of their
// own: twice the derivations, twice the wait. (Counted, not timed.)

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/rar_writer.h"
#include "tests/updater/updater_world.h"
#include "updater/command_line.h"
#include "updater/rar_keys.h"
#include "updater/rar_prepare.h"

namespace {

namespace fs = std::filesystem;
using updatertest::kPassword;
using updatertest::PasswordScope;
using updatertest::World;

// The derivations one reading of the archive takes.
uint64_t DerivationsToRead(const std::string& archive, const std::string& password) {
  tarnex::PreparedArchive out;
  const tarnex::RarKdfWork before = tarnex::RarKdfWorkDone();
  EXPECT_EQ(tarnex::PrepareArchive({archive.begin(), archive.end()}, [&] { return password; }, out,
                                   tarnex::PrepareRule::kEncryptedHeaders),
            tarnex::PrepareStatus::kOk);
  return tarnex::RarKdfWorkDone().derivations - before.derivations;
}

TEST(UpdateKeyDerivations, ARunDerivesEachSaltOnce) {
  const std::vector<testsupport::RarTestEntry> entries = {
      {"client.bin", "new client"}, {"data", "", true}, {"data/new.txt", "added"}};
  testsupport::RarTestOptions saltPerFile = updatertest::UpdateArchiveOptions();
  saltPerFile.saltPerFile = true;
  const struct {
    const char* label;
    std::string archive;
    const char* password;
    std::string applied;  // a file it puts in the client's folder
  } cases[] = {
      {"the archive rar made with -hp",
       testsupport::UuDecodeFile(std::string(RAR_FIXTURE_DIR) + "/rar5_encrypted_headers.rar.uu"), "password",
       "stest1.txt"},
      {"RAR 5, one salt for the files",
       testsupport::WriteRar5Archive(entries, updatertest::UpdateArchiveOptions()), kPassword, "data/new.txt"},
      {"RAR 5, a salt per file", testsupport::WriteRar5Archive(entries, saltPerFile), kPassword, "data/new.txt"},
      {"RAR 4", testsupport::WriteRar4Archive(entries, updatertest::UpdateArchiveOptions()), kPassword,
       "data/new.txt"},
      {"RAR 4, a salt per file", testsupport::WriteRar4Archive(entries, saltPerFile), kPassword, "data/new.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const uint64_t salts = DerivationsToRead(c.archive, c.password);
    ASSERT_GT(salts, 0u);
    const PasswordScope password(c.password);
    World w;
    w.WriteArchiveBytes(c.archive);
    const tarnex::RarKdfWork before = tarnex::RarKdfWorkDone();
    EXPECT_EQ(tarnex::Main(w.CommandLine("0"), w.processes), tarnex::kExitApplied)
        << ::testing::PrintToString(w.folder.LogMessages());
    EXPECT_EQ(tarnex::RarKdfWorkDone().derivations - before.derivations, salts);
    EXPECT_TRUE(fs::exists(w.clientDir + "/" + c.applied));
  }
}

}  // namespace
