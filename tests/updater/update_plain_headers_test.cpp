// A keyed BLAKE2sp hash (`rar a -p -htb`) proves a file's data and nothing
// else: its name, folder, mode and host system lie in plain headers whose
// CRC-32 anyone recomputes. Whoever holds one genuine such update, without
// the password, relabels its entries; the wrapper, which only tests what it
// is given, extracts every forgery. No update applies an archive with plain
// headers, in any flow: nothing moves, the archive stays, and the log says
// to make it with `rar a -hp`.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/rar_writer.h"
#include "tests/updater/asked_scope.h"
#include "tests/updater/rar_forge.h"
#include "tests/updater/updater_world.h"
#include "updater/command_line.h"
#include "updater/rar5_prepare.h"
#include "updater/rar_keys.h"
#include "updater/tk_unrar.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Rar5Block;
using testsupport::RarTestEntry;
using updatertest::Asked;
using updatertest::AskedScope;
using updatertest::kPassword;
using updatertest::PasswordScope;
using updatertest::Rar5Label;
using updatertest::World;

const std::string kHelper = "#!/bin/sh\necho the vendor's helper\n";

// An update as `rar a -p -htb` makes it.
std::string Genuine(const std::vector<RarTestEntry>& entries) {
  testsupport::RarTestOptions o;
  o.password = kPassword;
  o.kdfCount = 4;
  o.blake2 = true;
  return testsupport::WriteRar5Archive(entries, o);
}

// Its blocks: main, client.bin, tools, tools/helper.sh, end.
std::vector<Rar5Block> GenuineBlocks() {
  return testsupport::ReadRar5Blocks(
      Genuine({{"client.bin", "the vendor's client"}, {"tools", "", true}, {"tools/helper.sh", kHelper}}));
}
constexpr size_t kClient = 1;
constexpr size_t kHelperAt = 3;

void Relabel(Rar5Block& file, const std::function<void(Rar5Label&)>& change) {
  Rar5Label label = updatertest::ReadRar5Label(file);
  change(label);
  updatertest::WriteRar5Label(file, label);
}

struct Forgery {
  std::string label;
  std::function<void(std::vector<Rar5Block>&)> forge;
  // A name the forgery puts in the client's folder.
  std::string lands;
};

const std::vector<Forgery>& Forgeries() {
  static const std::vector<Forgery> forgeries = {
      {"the genuine archive as made", [](std::vector<Rar5Block>&) {}, "tools/helper.sh"},
      // Installed over the client, and with /s:1 started.
      {"the helper renamed to the client",
       [](std::vector<Rar5Block>& b) {
         Relabel(b[kHelperAt], [](Rar5Label& l) { l.name = "client.bin"; });
         b.erase(b.begin() + kClient);
       },
       "client.bin"},
      {"the helper moved into a new folder",
       [](std::vector<Rar5Block>& b) {
         Relabel(b[kHelperAt], [](Rar5Label& l) { l.name = "autostart/helper.sh"; });
       },
       "autostart/helper.sh"},
      {"the helper copied under many names",
       [](std::vector<Rar5Block>& b) {
         for (const char* name : {"bin/a.sh", "bin/b.sh", "bin/c.sh"}) {
           Rar5Block copy = b[kHelperAt];
           Relabel(copy, [&](Rar5Label& l) { l.name = name; });
           b.insert(b.end() - 1, copy);
         }
       },
       "bin/a.sh"},
      {"the execute bit set on the helper",
       [](std::vector<Rar5Block>& b) { Relabel(b[kHelperAt], [](Rar5Label& l) { l.attributes = 0100755; }); },
       "tools/helper.sh"},
      // An entry without a Unix mode keeps the mode of the file it replaces.
      {"the client marked Windows-made",
       [](std::vector<Rar5Block>& b) {
         Relabel(b[kClient], [](Rar5Label& l) {
           l.host = tarnex::kRar5HostWindows;
           l.attributes = 0x20;
         });
       },
       "tools/helper.sh"},
      {"an empty folder added",
       [](std::vector<Rar5Block>& b) { b.insert(b.end() - 1, updatertest::Rar5FolderBlock("anywhere/new")); },
       "anywhere/new"},
      // An older genuine update's client in place of this one's.
      {"an entry of an older archive spliced in",
       [](std::vector<Rar5Block>& b) {
         b[kClient] = testsupport::ReadRar5Blocks(Genuine({{"client.bin", "the vendor's old client"}}))[1];
       },
       "tools/helper.sh"},
  };
  return forgeries;
}

TEST(UpdatePlainHeaders, AGenuineArchiveWithPlainHeadersRelabelledOrNotChangesNothing) {
  PasswordScope password(kPassword);
  for (const Asked asked : updatertest::Flows()) {
    for (const Forgery& f : Forgeries()) {
      const bool elevated = asked != Asked::kDirectly;
      SCOPED_TRACE(f.label + updatertest::Through(asked));
      std::vector<Rar5Block> blocks = GenuineBlocks();
      f.forge(blocks);
      World w;
      if (elevated) updatertest::ClientOfTheUserWhoAsks(w);
      w.WriteArchiveBytes(testsupport::JoinRar5Blocks(blocks));
      if (!elevated) {
        // The forgery is real: the password extracts it as labelled.
        const testsupport::TempDir out;
        tarnex::CTKUnrar unrar;
        ASSERT_TRUE(unrar.ExtractRarFiles(w.archive, out.path(), kPassword)) << unrar.strLastErrorMsg();
        EXPECT_TRUE(fs::exists(out / f.lands));
      }
      if (elevated) updatertest::AsTheUserDownloadedIt(w);
      const std::string before = testsupport::ReadFileBytes(w.client);
      const size_t linesBefore = w.folder.LogMessages().size();
      const AskedScope scope(asked);
      EXPECT_EQ(tarnex::Main(w.CommandLine("0"), w.processes), tarnex::kExitNothingApplied);
      EXPECT_TRUE(testsupport::ReadFileBytes(w.client) == before) << "the client was replaced";
      for (const char* item : {"tools", "autostart", "bin", "anywhere"})
        EXPECT_FALSE(fs::exists(w.clientDir + "/" + item)) << item;
      EXPECT_TRUE(fs::exists(w.archive));
      const auto all = w.folder.LogMessages();
      const std::vector<std::string> log(all.begin() + static_cast<std::ptrdiff_t>(linesBefore), all.end());
      EXPECT_TRUE(updatertest::HasLineStartingWith(
          log,
          "The archive's headers are not encrypted, so nothing shows that the names, folders and modes of its "
          "files were made with the update password (an update archive must be made with encrypted headers, "
          "`rar a -hp`)"))
          << ::testing::PrintToString(log);
      for (const std::string& line : log) {
        EXPECT_EQ(line.find("helper"), std::string::npos) << line;
        EXPECT_EQ(line.find("-htb"), std::string::npos) << line;
      }
    }
  }
}

// The verdict on plain headers needs no key: ten thousand RAR 4 file
// headers, each with an encrypted data area under a salt of its own, once
// cost a key derivation each (minutes, with the updater's lock held). Now
// none, in every flow. (Counted, not timed.)
TEST(UpdatePlainHeaders, APlainArchiveOfManySaltsIsRefusedWithoutDerivingAKey) {
  PasswordScope password(kPassword);
  testsupport::RarTestOptions o;
  o.password = kPassword;
  std::vector<RarTestEntry> entries;
  for (int i = 0; i < 10000; ++i) entries.push_back({"tools/t" + std::to_string(i) + ".sh", kHelper});
  const std::string archive = updatertest::Rar4SaltPerFile(testsupport::WriteRar4Archive(entries, o));
  for (const Asked asked : updatertest::Flows()) {
    SCOPED_TRACE(updatertest::Through(asked));
    World w;
    w.WriteArchiveBytes(archive);
    if (asked != Asked::kDirectly) {
      updatertest::ClientOfTheUserWhoAsks(w);
      updatertest::AsTheUserDownloadedIt(w);
    }
    const AskedScope scope(asked);
    const tarnex::RarKdfWork before = tarnex::RarKdfWorkDone();
    EXPECT_EQ(tarnex::Main(w.CommandLine("0"), w.processes), tarnex::kExitNothingApplied);
    EXPECT_EQ(tarnex::RarKdfWorkDone().derivations, before.derivations);
    EXPECT_FALSE(fs::exists(w.clientDir + "/tools"));
    EXPECT_TRUE(fs::exists(w.archive));
    EXPECT_TRUE(updatertest::HasLineStartingWith(w.folder.LogMessages(), "The archive's headers are not encrypted"))
        << ::testing::PrintToString(w.folder.LogMessages());
  }
}

}  // namespace
