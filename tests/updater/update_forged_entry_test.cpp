// Someone who holds a genuine update archive but not its password builds
// entries the password decrypts: RAR 5 with the genuine salt and check
// value and an IV of their own (to chosen bytes, stored, or packed as a
// block of four bytes that keeps the genuine keyed CRC-32), RAR 4 from a
// genuine file's first cipher block (to the start of a file they can
// read). No such entry is applied, in any flow.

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

enum class Kind { kRar5Entry, kRar5FirstBlock, kRar5Relabel, kRar4Entry };

struct Forgery {
  const char* label;
  Kind kind;
  Rar5Forgery rar5 = {};
};

const Forgery kForgeries[] = {
    {"RAR 5, check value and a plain CRC-32", Kind::kRar5Entry, Rar5Forgery::kCheckValuePlainCrc},
    {"RAR 5, check value and no checksum", Kind::kRar5Entry, Rar5Forgery::kCheckValueNoChecksum},
    {"RAR 5, keyed sums with the CRC flag cleared", Kind::kRar5Entry, Rar5Forgery::kKeyedSumsNoChecksum},
    // The genuine entry whole, its keyed CRC-32 untouched: the IV alone
    // changes its first bytes, and four of them keep the CRC-32.
    {"RAR 5, keyed CRC-32, the first bytes changed through the IV", Kind::kRar5FirstBlock},
    // The genuine stored entry marked packed, its keyed CRC-32 kept: the IV
    // makes its first cipher block a whole packed block of four bytes with
    // the genuine CRC-32, and the data is cut after it.
    {"RAR 5, keyed CRC-32, a stored entry relabelled packed", Kind::kRar5Relabel},
    {"RAR 4, a genuine first block with its CRC-32 recomputed", Kind::kRar4Entry},
};

// The forged archive, with the entry's name as given (the genuine one when
// only its data changes) in `name` and what the password decrypts it to in
// `holds`: the forger's words, or (RAR 4) the start of the file the forger
// read.
std::string Forged(const Forgery& f, std::string& name, std::string& holds) {
  switch (f.kind) {
    case Kind::kRar5Entry:
      holds = "caller's words\n";
      return updatertest::ForgeRar5Entry(Genuine(true), kKnown, name, holds, f.rar5);
    case Kind::kRar5FirstBlock: {
      name = "run.sh";
      const std::string forged = updatertest::ForgeRar5FirstBlock(Genuine(true), kKnown, kKnown.size(), "id>/tmp/pw;#");
      holds = "id>/tmp/pw;#";
      return forged;
    }
    case Kind::kRar5Relabel:
      return updatertest::ForgeRar5Relabel(Genuine(true), kKnown, name, 0755, holds);
    case Kind::kRar4Entry:
      holds = kKnown.substr(0, 16);
      return updatertest::ForgeRar4Entry(Genuine(false), kKnown, name, holds.size());
  }
  return {};
}

// The forgeries are real: the password decrypts each to what the forger
// wanted, and the wrapper, which only tests what it is given, extracts it.
// The update applies none, as root directly, through sudo or through
// pkexec, and names nothing of the archive.
TEST(UpdateForgedEntry, AnEntryForgedFromAGenuineArchiveChangesNothing) {
  PasswordScope password(kPassword);
  for (const Asked asked : {Asked::kDirectly, Asked::kSudo, Asked::kPkexec}) {
    for (const Forgery& f : kForgeries) {
      const bool elevated = asked != Asked::kDirectly;
      SCOPED_TRACE(f.label + updatertest::Through(asked));
      if (elevated && (::geteuid() != 0 || ::getuid() != 0)) GTEST_SKIP() << "needs root, which sudo and pkexec give";
      World w;
      if (elevated) updatertest::ClientOfTheUserWhoAsks(w);
      std::string name = "client.bin";
      std::string holds;
      w.WriteArchiveBytes(Forged(f, name, holds));
      if (!elevated) {
        const testsupport::TempDir out;
        tarnex::CTKUnrar unrar;
        ASSERT_TRUE(unrar.ExtractRarFiles(w.archive, out.path(), kPassword)) << unrar.strLastErrorMsg();
        EXPECT_TRUE(testsupport::ReadFileBytes(out / name).starts_with(holds));
      }
      if (elevated) updatertest::AsTheUserDownloadedIt(w);
      const std::string runScript = w.folder.dir().Write(elevated ? "run.sh" : "client/run.sh", kKnown);
      const std::string before = testsupport::ReadFileBytes(w.client);
      const size_t linesBefore = w.folder.LogMessages().size();
      const AskedScope scope(asked);
      EXPECT_EQ(tarnex::Main(w.CommandLine("0"), w.processes), tarnex::kExitNothingApplied);
      EXPECT_TRUE(testsupport::ReadFileBytes(w.client) == before) << "the client was replaced";
      EXPECT_EQ(testsupport::ReadFileBytes(runScript), kKnown);
      EXPECT_TRUE(fs::exists(w.archive));
      const auto all = w.folder.LogMessages();
      const std::vector<std::string> log(all.begin() + static_cast<std::ptrdiff_t>(linesBefore), all.end());
      EXPECT_TRUE(updatertest::HasLineStartingWith(log, "The archive's headers are not encrypted"))
          << ::testing::PrintToString(log);
      for (const std::string& line : log) EXPECT_EQ(line.find(name), std::string::npos) << line;
    }
  }
}

// As the field met it: through sudo or pkexec, the client beside the
// updater, an entry named tarnex.password would give root's password file
// the caller's words. Root's file stays.
TEST(UpdateForgedEntry, AForgedPasswordFileThroughSudoChangesNothing) {
  if (::geteuid() != 0 || ::getuid() != 0) GTEST_SKIP() << "needs root, which sudo and pkexec give";
  for (const Asked asked : {Asked::kSudo, Asked::kPkexec}) {
    for (const Forgery& f : kForgeries) {
      // That one keeps its genuine name.
      if (f.kind == Kind::kRar5FirstBlock) continue;
      SCOPED_TRACE(f.label + updatertest::Through(asked));
      World w;
      updatertest::InstallClientWithTheUpdater(w);
      w.processes.clientUser = updatertest::kNobody;
      std::string name = "tarnex.password";
      std::string holds;
      w.WriteArchiveBytes(Forged(f, name, holds));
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
