// Only an archive made with the update password is applied, in every flow
// (root's own, and root's through sudo, where a root file whose bytes a
// user chose, such as a spool file, would otherwise replace the updater):
// its headers encrypted, each of its files encrypted and opening with the
// password. Any other archive (a plain one, a plain file beside encrypted
// ones, plain headers, another password) changes nothing, stays, and the
// log says so without naming an entry of it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/rar_writer.h"
#include "tests/updater/asked_scope.h"
#include "tests/updater/updater_world.h"
#include "updater/command_line.h"
#include "updater/rar_bytes.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RarTestEntry;
using testsupport::RarTestOptions;
using updatertest::kPassword;
using updatertest::PasswordScope;
using updatertest::World;
using updatertest::Asked;

enum class Format { kRar4, kRar4Headers, kRar5, kRar5Headers };

bool IsRar4(Format format) { return format == Format::kRar4 || format == Format::kRar4Headers; }

std::string Archive(Format format, const std::vector<RarTestEntry>& entries, const std::string& password) {
  RarTestOptions o;
  o.password = password;
  o.kdfCount = 4;
  o.encryptHeaders = (format == Format::kRar4Headers || format == Format::kRar5Headers) && !password.empty();
  // Plain RAR 5 headers beside keyed BLAKE2sp hashes, as `rar a -p -htb`
  // makes them: the hashes prove the data, never its names.
  o.blake2 = format == Format::kRar5;
  return IsRar4(format) ? testsupport::WriteRar4Archive(entries, o) : testsupport::WriteRar5Archive(entries, o);
}

std::string FormatLabel(Format format) {
  switch (format) {
    case Format::kRar4: return "RAR 4";
    case Format::kRar4Headers: return "RAR 4 with encrypted headers";
    case Format::kRar5: return "RAR 5";
    case Format::kRar5Headers: return "RAR 5 with encrypted headers";
  }
  return {};
}

const std::string kPlainHeaders = "The archive's headers are not encrypted";
const std::string kTooLittle = "The archive's encrypted files carry too little to test the password";
// The end of either refusal: how to make an archive that applies.
const std::string kHowToMake = "(an update archive must be made with encrypted headers, `rar a -hp`)";

bool SaysHowToMake(const std::vector<std::string>& log) {
  return std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.find(kHowToMake) != std::string::npos;
  });
}

TEST(UpdateEncryptedOnly, AnArchiveNotMadeWithTheUpdatePasswordChangesNothing) {
  PasswordScope password(kPassword);
  const std::string notEncrypted = "The archive holds files that are not encrypted, so it was not made with the update "
                                   "password: \"";
  RarTestEntry plainTool{"tarnex", "#!/bin/sh\nid > /tmp/owned\n"};
  plainTool.plain = true;
  const struct {
    const char* label;
    std::vector<RarTestEntry> entries;
    std::string password;  // the archive's; empty: none
    std::string says;      // the log line that begins so
  } cases[] = {
      // A stand-in for a root-owned spool file whose bytes a user chose:
      // its "tarnex" would replace the updater.
      {"no encryption at all", {{"tarnex", "#!/bin/sh\nid > /tmp/owned\n"}, {"client.bin", "user's"}}, "",
       notEncrypted},
      {"a plain file beside encrypted ones", {{"client.bin", "vendor's"}, plainTool, {"data/new.txt", "added"}},
       kPassword, notEncrypted},
      // Folders carry no data: such an archive holds no file at all.
      {"only folders, nothing encrypted", {{"data", "", true}, {"data/sub", "", true}}, "",
       "The archive holds no files: \""},
      {"another password", {{"tarnex", "another's"}, {"client.bin", "another's"}}, "Another-Password-2026",
       "CRC error - Wrong password?"},
  };
  for (const Asked asked : {Asked::kDirectly, Asked::kSudo}) {
    for (const Format format : {Format::kRar4, Format::kRar4Headers, Format::kRar5, Format::kRar5Headers}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ", " + FormatLabel(format) +
                     (asked == Asked::kSudo ? ", through sudo" : ""));
        // Headers are encrypted only with a password.
        if ((format == Format::kRar4Headers || format == Format::kRar5Headers) && c.password.empty()) continue;
        if (asked == Asked::kSudo && ::geteuid() != 0) GTEST_SKIP() << "not root: the runs through sudo are left out";
        World w;
        std::string tarnex;
        if (asked == Asked::kSudo) {
          // The updater's own folder, where the client is installed with it;
          // the archive a root file the user may read.
          updatertest::InstallClientWithTheUpdater(w);
          w.processes.clientUser = updatertest::kNobody;
          w.WritePasswordFile();
          tarnex = w.folder.dir().Write("tarnex", "the updater");
        } else {
          tarnex = w.folder.dir().Write("client/tarnex", "the updater");
        }
        const std::string before = testsupport::ReadFileBytes(w.client);
        w.WriteArchiveBytes(Archive(format, c.entries, c.password));
        const updatertest::AskedScope scope(asked);
        EXPECT_EQ(tarnex::Main(w.CommandLine("0"), w.processes), tarnex::kExitNothingApplied);
        EXPECT_EQ(testsupport::ReadFileBytes(tarnex), "the updater");
        EXPECT_EQ(testsupport::ReadFileBytes(w.client), before);
        EXPECT_FALSE(fs::exists(w.clientDir + "/data/new.txt"));
        EXPECT_FALSE(fs::exists(w.clientDir + "/data/sub"));
        EXPECT_TRUE(fs::exists(w.archive));
        const auto log = w.folder.LogMessages();
        // Encrypted RAR 5 headers tell a wrong password by their check
        // value, RAR 4 ones only as damage; plain headers are refused before
        // any password is tried on the files.
        std::string says = c.says;
        if (c.says.starts_with("CRC error")) {
          if (format == Format::kRar5Headers) says = "Wrong password";
          if (format == Format::kRar4Headers) says = "Archive header broken - Wrong password?";
          if (format == Format::kRar4 || format == Format::kRar5) says = kPlainHeaders;
        }
        EXPECT_TRUE(updatertest::HasLineStartingWith(log, says)) << ::testing::PrintToString(log);
        // Nothing of the archive is named: it never showed it was made with
        // the password.
        for (const std::string& line : log) {
          EXPECT_EQ(line.find("Extracting"), std::string::npos) << line;
          for (const RarTestEntry& e : c.entries) {
            if (e.name == "data") continue;
            EXPECT_EQ(line.find(e.name), std::string::npos) << line;
          }
        }
      }
    }
  }
}

// Folders carry no data, and rar gives them no encryption record of their
// own: within encrypted headers such an archive applies, in either format.
TEST(UpdateEncryptedOnly, FolderEntriesWithoutEncryptionBesideEncryptedFilesApply) {
  PasswordScope password(kPassword);
  for (const Format format : {Format::kRar4Headers, Format::kRar5Headers}) {
    SCOPED_TRACE(FormatLabel(format));
    World w;
    w.WriteArchiveBytes(Archive(format, updatertest::kUpdate, kPassword));
    EXPECT_EQ(tarnex::Main(w.CommandLine("0"), w.processes), tarnex::kExitApplied)
        << ::testing::PrintToString(w.folder.LogMessages());
    EXPECT_EQ(testsupport::ReadFileBytes(w.clientDir + "/data/new.txt"), "added");
    EXPECT_FALSE(fs::exists(w.archive));
  }
}

// A check value depends on the password and salt alone, so anyone holding
// a genuine archive copies it; a plain checksum is recomputed by anyone who
// builds an entry from genuine cipher blocks, beside a readable IV a keyed
// CRC-32 is kept by four chosen bytes, and a keyed BLAKE2sp proves the data
// but not the name, folder or mode in the plain header beside it. Only a
// checksum within encrypted headers (plain, as rar writes it there, or
// keyed) shows that the file was made with the password, and each
// encrypted file must carry one: else the archive, made with the update
// password or not, changes nothing and the log says why and how to make
// one that applies.
TEST(UpdateEncryptedOnly, EncryptedFilesWithoutAChecksumOnlyThePasswordMakesChangeNothing) {
  PasswordScope password(kPassword);
  const std::string another = "Another-Password-2026";
  const struct {
    const char* label;
    Format format;
    std::string password;
    std::string tool;    // the data of "tarnex"
    std::string client;  // the data of "client.bin"
    bool checkValue;
    bool keyedSums;
    bool blake2;
    bool applies;
    bool noChecksum = false;
  } cases[] = {
      {"RAR 4, empty, another password", Format::kRar4, another, "", "", true, true, false, false},
      {"RAR 4, a byte each, another password", Format::kRar4, another, "x", "y", true, true, false, false},
      {"RAR 5 without check value or keyed sums, empty, another password", Format::kRar5, another, "", "", false,
       false, false, false},
      {"RAR 5 without check value or keyed sums, a byte each, another password", Format::kRar5, another, "x", "y",
       false, false, false, false},
      {"RAR 4, empty, the update password", Format::kRar4, kPassword, "", "", true, true, false, false},
      {"RAR 4, empty beside four bytes, the update password", Format::kRar4, kPassword, "", "tool", true, true,
       false, false},
      {"RAR 4, larger files, the update password", Format::kRar4, kPassword, "a tool of the update",
       "a client of the update", true, true, false, false},
      {"RAR 4 with encrypted headers, empty, the update password", Format::kRar4Headers, kPassword, "", "", true,
       true, false, true},
      {"RAR 4 with encrypted headers, larger files, the update password", Format::kRar4Headers, kPassword,
       "a tool of the update", "a client of the update", true, true, false, true},
      {"RAR 5 with check value, empty, the update password", Format::kRar5, kPassword, "", "", true, false, false,
       false},
      {"RAR 5 with check value and plain CRC-32, the update password", Format::kRar5, kPassword,
       "a tool of the update", "a client of the update", true, false, false, false},
      {"RAR 5 with check value and plain BLAKE2sp, the update password", Format::kRar5, kPassword,
       "a tool of the update", "a client of the update", true, false, true, false},
      // As rar writes "-hp": flags 1 and the plain checksum inside the
      // encrypted header.
      {"RAR 5 with encrypted headers and plain CRC-32, the update password", Format::kRar5Headers, kPassword,
       "a tool of the update", "a client of the update", true, false, false, true},
      {"RAR 5 with encrypted headers and plain CRC-32, empty, the update password", Format::kRar5Headers,
       kPassword, "", "", true, false, false, true},
      {"RAR 5 with encrypted headers and plain BLAKE2sp, the update password", Format::kRar5Headers, kPassword,
       "a tool of the update", "a client of the update", true, false, true, true},
      {"RAR 5 with encrypted headers and keyed BLAKE2sp, the update password", Format::kRar5Headers, kPassword,
       "a tool of the update", "a client of the update", true, true, true, true},
      // A stored entry's IV in plain headers is the holder's to choose, and
      // four bytes of the 16 it lets them choose put the CRC-32 back.
      {"RAR 5 with a keyed CRC-32, stored, the update password", Format::kRar5, kPassword, "a tool of the update",
       "a client of the update", true, true, false, false},
      {"RAR 5 with a keyed CRC-32, a byte each, stored, the update password", Format::kRar5, kPassword, "x", "y",
       false, true, false, false},
      // As `rar a -p -htb` writes it: the data proven, its names not.
      {"RAR 5 with keyed BLAKE2sp, a byte each, the update password", Format::kRar5, kPassword, "x", "y", false,
       true, true, false},
      {"RAR 5 with keyed BLAKE2sp, empty, the update password", Format::kRar5, kPassword, "", "", true, true, true,
       false},
      {"RAR 5 with keyed BLAKE2sp, the update password", Format::kRar5, kPassword, "a tool of the update",
       "a client of the update", true, true, true, false},
      {"RAR 5 with encrypted headers and keyed sums, the update password", Format::kRar5Headers, kPassword,
       "a tool of the update", "a client of the update", true, true, false, true},
      {"RAR 5 with encrypted headers and no checksum, the update password", Format::kRar5Headers, kPassword,
       "a tool of the update", "a client of the update", true, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    const std::string tarnex = w.folder.dir().Write("client/tarnex", "the updater");
    RarTestOptions o;
    o.password = c.password;
    o.kdfCount = 4;
    o.checkValue = c.checkValue;
    o.keyedSums = c.keyedSums;
    o.blake2 = c.blake2;
    o.noChecksum = c.noChecksum;
    o.encryptHeaders = c.format == Format::kRar4Headers || c.format == Format::kRar5Headers;
    const std::vector<RarTestEntry> entries = {{"tarnex", c.tool}, {"client.bin", c.client}};
    w.WriteArchiveBytes(IsRar4(c.format) ? testsupport::WriteRar4Archive(entries, o)
                                         : testsupport::WriteRar5Archive(entries, o));
    EXPECT_EQ(tarnex::Main(w.CommandLine("0"), w.processes),
              c.applies ? tarnex::kExitApplied : tarnex::kExitNothingApplied)
        << ::testing::PrintToString(w.folder.LogMessages());
    EXPECT_EQ(testsupport::ReadFileBytes(tarnex), c.applies ? c.tool : "the updater");
    EXPECT_EQ(fs::exists(w.archive), !c.applies);
    if (!c.applies) {
      const auto log = w.folder.LogMessages();
      EXPECT_TRUE(updatertest::HasLineStartingWith(log, o.encryptHeaders ? kTooLittle : kPlainHeaders))
          << ::testing::PrintToString(log);
      EXPECT_TRUE(SaysHowToMake(log)) << ::testing::PrintToString(log);
    }
  }
}

// Packed data as rar writes it. With "-p" its only checksum is a keyed
// CRC-32, which proves nothing: the holder marks a stored entry packed and
// sets the IV so that its first cipher block unpacks to four bytes with the
// genuine CRC-32. With "-hp" its checksum, plain or keyed, lies within the
// encrypted header and applies.
TEST(UpdateEncryptedOnly, APackedEntryAppliesOnlyWithItsChecksumInEncryptedHeaders) {
  PasswordScope password(kPassword);
  const std::string plain = testsupport::KeepFirstRar5Files(
      testsupport::UuDecodeFile(std::string(RAR_FIXTURE_DIR) + "/rar5_solid_packed.rar.uu"), 1);
  const struct {
    const char* label;
    bool encryptHeaders;
    std::optional<bool> keyedSums;
    bool applies;
  } cases[] = {
      {"plain headers, keyed CRC-32 (rar a -p)", false, {}, false},
      {"encrypted headers, plain CRC-32 (rar a -hp)", true, {}, true},
      {"encrypted headers, keyed CRC-32", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RarTestOptions o;
    o.password = kPassword;
    o.kdfCount = 4;
    o.encryptHeaders = c.encryptHeaders;
    o.keyedSums = c.keyedSums;
    World w;
    w.WriteArchiveBytes(testsupport::EncryptRar5Archive(plain, o));
    const auto log = [&] { return ::testing::PrintToString(w.folder.LogMessages()); };
    EXPECT_EQ(tarnex::Main(w.CommandLine("0"), w.processes),
              c.applies ? tarnex::kExitApplied : tarnex::kExitNothingApplied)
        << log();
    EXPECT_EQ(fs::exists(w.clientDir + "/a.txt"), c.applies);
    if (c.applies) {
      EXPECT_EQ(fs::file_size(w.clientDir + "/a.txt"), 200000u);
    }
    EXPECT_EQ(fs::exists(w.archive), !c.applies);
    if (!c.applies) {
      EXPECT_TRUE(updatertest::HasLineStartingWith(w.folder.LogMessages(), kPlainHeaders)) << log();
    }
  }
}

// An archive made by rar with "-hp" (its files' encryption records carry
// a check value and no keyed-checksum bit, their plain CRC-32 within the
// encrypted headers) applies in every flow with its password, and with
// another changes nothing.
TEST(UpdateEncryptedOnly, AnArchiveMadeByRarWithEncryptedHeadersApplies) {
  const std::string archive = testsupport::UuDecodeFile(std::string(RAR_FIXTURE_DIR) + "/rar5_encrypted_headers.rar.uu");
  ASSERT_FALSE(archive.empty());
  for (const Asked asked : {Asked::kDirectly, Asked::kSudo, Asked::kPkexec}) {
    for (const char* password : {"password", "password222"}) {
      const bool right = std::string(password) == "password";
      SCOPED_TRACE(password + updatertest::Through(asked));
      if (asked != Asked::kDirectly && ::geteuid() != 0) GTEST_SKIP() << "not root: the runs through sudo are left out";
      const PasswordScope scope(password);
      World w;
      w.WriteArchiveBytes(archive);
      if (asked != Asked::kDirectly) {
        updatertest::ClientOfTheUserWhoAsks(w);
        w.WritePasswordFile(password);
        w.GiveArchiveTo(updatertest::kNobody);
      }
      const updatertest::AskedScope asking(asked);
      EXPECT_EQ(tarnex::Main(w.CommandLine("0"), w.processes),
                right ? tarnex::kExitApplied : tarnex::kExitNothingApplied)
          << ::testing::PrintToString(w.folder.LogMessages());
      for (const char* name : {"stest1.txt", "stest2.txt"}) {
        const std::string data = testsupport::ReadFileBytes(w.clientDir + "/" + name);
        EXPECT_EQ(data.size(), right ? 2048u : 0u) << name;
        if (right) {
          EXPECT_EQ(tarnex::Crc32(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0xc5b7e6a2u) << name;
        }
      }
      EXPECT_EQ(fs::exists(w.archive), !right);
    }
  }
}

}  // namespace
