// An update's headers are all encrypted or it is refused. Folders carry no
// data, so whoever holds one genuine `rar a -hp` update writes, without the
// password, plain headers of any folders (or any other block) after the
// signature, then the genuine archive from its encryption header (RAR 5) or
// main header (RAR 4) on. Any block read in plain before the encrypted ones
// refuses the archive, in every flow: nothing moves, the archive stays, and
// the log says its headers are not encrypted.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/rar_writer.h"
#include "tests/updater/asked_scope.h"
#include "tests/updater/rar_forge.h"
#include "tests/updater/updater_world.h"
#include "updater/command_line.h"
#include "updater/rar4_prepare.h"
#include "updater/rar5_prepare.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Rar5Block;
using updatertest::Asked;
using updatertest::AskedScope;
using updatertest::kPassword;
using updatertest::PasswordScope;
using updatertest::World;

struct Genuine {
  const char* label;
  std::string bytes;
  const char* password;
  bool rar4;
  std::vector<std::string> files;  // what it puts in the client's folder
};

std::vector<Genuine> GenuineUpdates() {
  const std::vector<testsupport::RarTestEntry> entries = {{"client.bin", "new client"}, {"tools", "", true}};
  testsupport::RarTestOptions rar4 = updatertest::UpdateArchiveOptions();
  return {
      {"the archive rar made with -hp",
       testsupport::UuDecodeFile(std::string(RAR_FIXTURE_DIR) + "/rar5_encrypted_headers.rar.uu"), "password",
       false, {"stest1.txt", "stest2.txt"}},
      {"a RAR 5 archive with encrypted headers",
       testsupport::WriteRar5Archive(entries, updatertest::UpdateArchiveOptions()), kPassword, false, {"tools"}},
      {"a RAR 4 archive with encrypted headers", testsupport::WriteRar4Archive(entries, rar4), kPassword, true,
       {"tools"}},
  };
}

std::string Rar5Blocks(const std::vector<Rar5Block>& blocks) {
  // Joined with a signature, which is cut off again.
  return testsupport::JoinRar5Blocks(blocks).substr(sizeof tarnex::kRar5Signature);
}

// The blocks a RAR 5 forger puts before the genuine encryption header.
struct Plain {
  const char* label;
  std::string rar5;  // blocks in plain
  std::string rar4;  // headers in plain
};

std::vector<Plain> PlainBlocks() {
  testsupport::RarTestOptions comment;
  comment.comment = "a comment";
  const std::vector<Rar5Block> commented = testsupport::ReadRar5Blocks(testsupport::WriteRar5Archive({}, comment));
  return {
      {"nothing: the archive as made", "", ""},
      {"folders", Rar5Blocks({updatertest::Rar5FolderBlock("PLAIN_DIR"), updatertest::Rar5FolderBlock("plain/deep/er")}),
       updatertest::Rar4FolderHeader("PLAIN_DIR", false) + updatertest::Rar4FolderHeader("plain/deep/er", false)},
      {"a folder made on Windows", "", updatertest::Rar4FolderHeader("PLAIN_DIR", true)},
      {"a main header", Rar5Blocks({commented.front()}), ""},
      {"a service header", Rar5Blocks({commented.at(1)}), ""},
      // What follows an end block is never read: the genuine archive
      // after it lies beyond the end.
      {"an end-of-archive block", Rar5Blocks({Rar5Block{tarnex::kRar5End, 0, {0}, {}, {}, false}}),
       updatertest::Rar4EndHeader()},
  };
}

TEST(UpdatePlainBeforeEncrypted, APlainBlockBeforeTheEncryptedHeadersRefusesTheArchive) {
  for (const Genuine& genuine : GenuineUpdates()) {
    ASSERT_FALSE(genuine.bytes.empty()) << genuine.label;
    const PasswordScope password(genuine.password);
    for (const Plain& plain : PlainBlocks()) {
      const std::string& before = genuine.rar4 ? plain.rar4 : plain.rar5;
      const bool asMade = std::string(plain.label).starts_with("nothing");
      if (before.empty() && !asMade) continue;
      // After the signature: the plain blocks, then the genuine archive
      // from its first block on.
      const size_t signature = genuine.rar4 ? sizeof tarnex::kRar4Signature : sizeof tarnex::kRar5Signature;
      const std::string archive = genuine.bytes.substr(0, signature) + before + genuine.bytes.substr(signature);
      for (const Asked asked : updatertest::Flows()) {
        SCOPED_TRACE(std::string(genuine.label) + ", " + plain.label + updatertest::Through(asked));
        World w;
        w.WriteArchiveBytes(archive);
        if (asked != Asked::kDirectly) {
          updatertest::ClientOfTheUserWhoAsks(w);
          w.WritePasswordFile(genuine.password);
          w.GiveArchiveTo(updatertest::kNobody);
        }
        const std::string client = testsupport::ReadFileBytes(w.client);
        const AskedScope scope(asked);
        const int exit = tarnex::Main(w.CommandLine("0"), w.processes);
        const auto log = w.folder.LogMessages();
        if (asMade) {
          EXPECT_EQ(exit, tarnex::kExitApplied) << ::testing::PrintToString(log);
          for (const std::string& file : genuine.files) EXPECT_TRUE(fs::exists(w.clientDir + "/" + file)) << file;
          continue;
        }
        EXPECT_EQ(exit, tarnex::kExitNothingApplied);
        EXPECT_EQ(testsupport::ReadFileBytes(w.client), client);
        for (const std::string& file : genuine.files) EXPECT_FALSE(fs::exists(w.clientDir + "/" + file)) << file;
        for (const char* folder : {"PLAIN_DIR", "plain"}) EXPECT_FALSE(fs::exists(w.clientDir + "/" + folder));
        EXPECT_TRUE(fs::exists(w.archive));
        EXPECT_TRUE(updatertest::HasLineStartingWith(
            log, "The archive's headers are not encrypted, so nothing shows that the names, folders and modes of "
                 "its files were made with the update password (an update archive must be made with encrypted "
                 "headers, `rar a -hp`): \""))
            << ::testing::PrintToString(log);
      }
    }
  }
}

}  // namespace
