// Someone who holds a genuine update archive but not its password builds
// entries the password decrypts: RAR 5 with the genuine salt and check
// value and an IV of their own (to chosen bytes), RAR 4 from a genuine
// file's first cipher block (to the start of a file they can read). No such
// entry is applied, in any flow.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/rar_writer.h"
#include "tests/updater/asked_scope.h"
#include "tests/updater/rar_forge.h"
#include "tests/updater/updater_world.h"
#include "updater/command_line.h"
#include "updater/tk_unrar.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RarTestEntry;
using testsupport::RarTestOptions;
using updatertest::Asked;
using updatertest::AskedScope;
using updatertest::kPassword;
using updatertest::PasswordScope;
using updatertest::Rar5Forgery;
using updatertest::World;

// A client file the forger can read, as a genuine archive brought it.
const std::string kKnown = "#!/bin/sh\nexec ./client.bin \"$@\"\n";

std::string Genuine(bool rar5) {
  RarTestOptions o;
  o.password = kPassword;
  o.kdfCount = 4;
  const std::vector<RarTestEntry> entries = {{"run.sh", kKnown}, {"client.bin", "the vendor's client"}};
  return rar5 ? testsupport::WriteRar5Archive(entries, o) : testsupport::WriteRar4Archive(entries, o);
}

struct Forgery {
  const char* label;
  bool rar5;
  Rar5Forgery kind;
};

const Forgery kForgeries[] = {
    {"RAR 5, check value and a plain CRC-32", true, Rar5Forgery::kCheckValuePlainCrc},
    {"RAR 5, check value and no checksum", true, Rar5Forgery::kCheckValueNoChecksum},
    {"RAR 5, keyed sums with the CRC flag cleared", true, Rar5Forgery::kKeyedSumsNoChecksum},
    {"RAR 4, a genuine first block with its CRC-32 recomputed", false, {}},
};

// What the forged entry holds: the forger's words, or (RAR 4) the start of
// the file the forger read.
std::string Forged(const Forgery& f, const std::string& name, std::string& holds) {
  holds = f.rar5 ? "caller's words\n" : kKnown.substr(0, 16);
  return f.rar5 ? updatertest::ForgeRar5Entry(Genuine(true), kKnown, name, holds, f.kind)
                : updatertest::ForgeRar4Entry(Genuine(false), kKnown, name, holds.size());
}

// The forgeries are real: the password decrypts each to what the forger
// wanted, and the wrapper, which only tests what it is given, extracts it.
// The update applies none, and names nothing of the archive.
TEST(UpdateForgedEntry, AnEntryForgedFromAGenuineArchiveChangesNothing) {
  PasswordScope password(kPassword);
  for (const Forgery& f : kForgeries) {
    SCOPED_TRACE(f.label);
    World w;
    std::string holds;
    w.WriteArchiveBytes(Forged(f, "client.bin", holds));
    {
      const testsupport::TempDir out;
      tarnex::CTKUnrar unrar;
      ASSERT_TRUE(unrar.ExtractRarFiles(w.archive, out.path(), kPassword)) << unrar.strLastErrorMsg();
      EXPECT_EQ(testsupport::ReadFileBytes(out / "client.bin"), holds);
    }
    const std::string before = testsupport::ReadFileBytes(w.client);
    const size_t linesBefore = w.folder.LogMessages().size();
    EXPECT_EQ(tarnex::Main(w.CommandLine("0"), w.processes), tarnex::kExitNothingApplied);
    EXPECT_EQ(testsupport::ReadFileBytes(w.client), before);
    EXPECT_TRUE(fs::exists(w.archive));
    const auto all = w.folder.LogMessages();
    const std::vector<std::string> log(all.begin() + static_cast<std::ptrdiff_t>(linesBefore), all.end());
    EXPECT_TRUE(updatertest::HasLineStartingWith(log, "The archive's encrypted files carry too little to test the password"))
        << ::testing::PrintToString(log);
    for (const std::string& line : log) EXPECT_EQ(line.find("client.bin"), std::string::npos) << line;
  }
}

// As the field met it: through sudo or pkexec, the client beside the
// updater, an entry named tarnex.password would give root's password file
// the caller's words. Root's file stays.
TEST(UpdateForgedEntry, AForgedPasswordFileThroughSudoChangesNothing) {
  if (::geteuid() != 0 || ::getuid() != 0) GTEST_SKIP() << "needs root, which sudo and pkexec give";
  for (const Asked asked : {Asked::kSudo, Asked::kPkexec}) {
    for (const Forgery& f : kForgeries) {
      SCOPED_TRACE(std::string(f.label) + (asked == Asked::kSudo ? ", through sudo" : ", through pkexec"));
      World w;
      updatertest::InstallClientWithTheUpdater(w);
      w.processes.clientUser = updatertest::kNobody;
      std::string holds;
      w.WriteArchiveBytes(Forged(f, "tarnex.password", holds));
      updatertest::AsTheUserDownloadedIt(w);
      const std::string passwordFile = w.folder / "tarnex.password";
      const AskedScope scope(asked);
      EXPECT_EQ(tarnex::Main(w.CommandLine("0"), w.processes), tarnex::kExitNothingApplied);
      EXPECT_EQ(testsupport::ReadFileBytes(passwordFile), std::string(kPassword) + "\n");
      EXPECT_TRUE(fs::exists(w.archive));
    }
  }
}

}  // namespace
