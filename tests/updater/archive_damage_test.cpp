// Damaged archives through the whole update: a flipped bit anywhere, in
// either format and with either checksum, applies nothing and keeps the
// archive, or applies exactly the archive's tree; never a wrong one.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "tests/support/rar_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/updater/updater_world.h"
#include "updater/command_line.h"
#include "updater/tk_unrar.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RarTestEntry;
using testsupport::RarTestOptions;
using testsupport::WithSizes;
using updatertest::kPassword;
using updatertest::PasswordScope;
using updatertest::World;

// The client folder: relative path -> content ("<dir>" for folders).
std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string relative = fs::relative(e.path(), folder).string();
    tree[relative] = e.is_directory() ? "<dir>" : testsupport::ReadFileBytes(e.path().string());
  }
  return tree;
}

struct Outcome {
  int exit = 0;
  bool archiveKept = false;
  std::map<std::string, std::string> tree;
  std::vector<std::string> log;
};

Outcome RunUpdate(const std::string& archive) {
  World w;
  w.WriteArchiveBytes(archive);
  Outcome o;
  o.exit = tarnex::Main(w.CommandLine("0"), w.processes);
  o.archiveKept = fs::exists(w.archive);
  o.tree = Tree(w.clientDir);
  o.log = w.folder.LogMessages();
  return o;
}

// Every run writes and syncs a few log lines; for the many runs of a sweep
// the temp folders go to the RAM disk when the machine has one.
class TempOnRamDisk {
 public:
  TempOnRamDisk() {
    if (const char* old = std::getenv("TMPDIR")) previous_ = old;
    if (::access("/dev/shm", W_OK) == 0) ::setenv("TMPDIR", "/dev/shm", 1);
  }
  ~TempOnRamDisk() {
    if (previous_) ::setenv("TMPDIR", previous_->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  TempOnRamDisk(const TempOnRamDisk&) = delete;
  TempOnRamDisk& operator=(const TempOnRamDisk&) = delete;

 private:
  std::optional<std::string> previous_;
};

std::map<std::string, std::string> UntouchedClient() {
  World w;
  return Tree(w.clientDir);
}

// WinRAR's "-p": file data encrypted, headers plain. Nothing in such a RAR 4
// archive ties its data to the password (its plain CRC-32 is recomputed by
// whoever cuts a genuine file short), so no update applies it; the wrapper
// still tests it. A libarchive that is handed the decrypted copy sees fresh
// header checksums, so only the wrapper's own check can see a damaged
// header.
TEST(ArchiveDamage, EveryFlippedBitOfARar4ArchiveWithPlainHeadersAppliesNothingOrTheRightTree) {
  PasswordScope password(kPassword);
  const TempOnRamDisk ramDisk;
  RarTestOptions options;
  options.password = kPassword;
  // Each test that reaches encrypted data derives the key anew: one file
  // with data keeps the sweep quick; the empty one is encrypted all the same.
  const std::string archive =
      testsupport::WriteRar4Archive({{"a.txt", "alpha"}, {"d", "", true}, {"d/b.txt", ""}}, options);
  const Outcome whole = RunUpdate(archive);
  EXPECT_EQ(whole.exit, tarnex::kExitNothingApplied);
  EXPECT_TRUE(whole.archiveKept);
  EXPECT_EQ(whole.tree, UntouchedClient());
  EXPECT_TRUE(std::any_of(whole.log.begin(), whole.log.end(), [](const std::string& l) {
    return l.starts_with("The archive's headers are not encrypted");
  })) << ::testing::PrintToString(whole.log);

  // The wrapper's log lines go to a program folder of the test's own.
  const updatertest::ProgramFolderScope folder;
  const auto tests = [&](const std::string& bytes) {
    tarnex::CTKUnrar unrar;
    return unrar.TestRarFiles(folder.dir().Write("sweep.rar", bytes), kPassword);
  };
  ASSERT_TRUE(tests(archive));
  size_t passed = 0;
  for (size_t at = 0; at < archive.size(); ++at) {
    std::string flipped = archive;
    flipped[at] = static_cast<char>(flipped[at] ^ (1 << (at % 8)));
    SCOPED_TRACE("bit " + std::to_string(at % 8) + " of byte " + std::to_string(at));
    passed += tests(flipped);
  }
  // Every byte of such an archive is covered by a checksum or the cipher.
  EXPECT_EQ(passed, 0u);

  // A flipped bit in the first file's name: the header is refused as broken.
  std::string renamed = archive;
  renamed[renamed.find("a.txt") + 3] ^= 0x20;
  const Outcome o = RunUpdate(renamed);
  EXPECT_TRUE(o.archiveKept);
  EXPECT_NE(std::find(o.log.begin(), o.log.end(), "Archive header broken"), o.log.end())
      << ::testing::PrintToString(o.log);
}

// A header claiming a size near 2^64, with the right password and its
// checksum made to fit: nothing is applied, the archive stays, and the run
// ends with its last log line.
TEST(ArchiveDamage, AHeaderClaimingAHugeSizeAppliesNothing) {
  PasswordScope password(kPassword);
  constexpr uint64_t kMax = ~uint64_t{0};
  RarTestOptions headers;
  headers.password = kPassword;
  headers.kdfCount = 4;
  headers.encryptHeaders = true;
  const struct {
    const char* label;
    bool rar5;
    RarTestOptions options;
  } cases[] = {
      // 4 + 10 bytes before the header's fields: its end wraps to byte 2.
      {"rar5 encrypted headers, header size wraps", true, WithSizes(headers, kMax - 11, {})},
      {"rar5 plain, header size 2^64-1", true, WithSizes({}, kMax, {})},
      {"rar5 encrypted headers, data size 2^64-1", true, WithSizes(headers, {}, kMax)},
      {"rar4 encrypted headers, data size 2^64-1", false, WithSizes(headers, {}, kMax)},
  };
  const auto untouched = UntouchedClient();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<RarTestEntry> entries = {{"client.bin", "new client"}, {"a.txt", "alpha"}};
    const Outcome o = RunUpdate(c.rar5 ? testsupport::WriteRar5Archive(entries, c.options)
                                       : testsupport::WriteRar4Archive(entries, c.options));
    EXPECT_EQ(o.exit, tarnex::kExitNothingApplied);
    EXPECT_TRUE(o.archiveKept);
    EXPECT_EQ(o.tree, untouched);
    EXPECT_NE(std::find(o.log.begin(), o.log.end(), "Archive header broken"), o.log.end())
        << ::testing::PrintToString(o.log);
    ASSERT_GE(o.log.size(), 2u);
    EXPECT_EQ(o.log[o.log.size() - 2], "Finish Update");
  }
}

// WinRAR's "-htb": a BLAKE2sp hash instead of the CRC-32, keyed with the
// password beside plain headers and plain within encrypted ones, as rar
// writes them, or keyed there too. Only encrypted headers apply; the
// wrapper alone checks the hashes of the others (a plain archive's, a keyed
// or unkeyed one's beside plain headers).
TEST(ArchiveDamage, Blake2HashesAreCheckedPlainKeyedAndUnkeyed) {
  PasswordScope password(kPassword);
  const std::string payload = "forty bytes of payload to hash, checked.";
  ASSERT_EQ(payload.size(), 40u);
  RarTestOptions plain;
  plain.blake2 = true;
  RarTestOptions keyed = plain;
  keyed.password = kPassword;
  keyed.kdfCount = 4;
  RarTestOptions unkeyed = keyed;
  unkeyed.keyedSums = false;
  RarTestOptions headers = keyed;
  headers.encryptHeaders = true;
  RarTestOptions keyedHeaders = headers;
  keyedHeaders.keyedSums = true;
  enum class Damage { kNone, kData, kHash };
  const struct {
    const char* label;
    RarTestOptions options;
    Damage damage;
  } cases[] = {
      {"plain", plain, Damage::kNone},          {"plain, data", plain, Damage::kData},
      {"plain, hash", plain, Damage::kHash},    {"keyed", keyed, Damage::kNone},
      {"keyed, data", keyed, Damage::kData},    {"keyed, hash", keyed, Damage::kHash},
      {"unkeyed", unkeyed, Damage::kNone},      {"unkeyed, data", unkeyed, Damage::kData},
      {"unkeyed, hash", unkeyed, Damage::kHash}, {"headers", headers, Damage::kNone},
      {"headers, data", headers, Damage::kData}, {"headers, hash", headers, Damage::kHash},
      {"keyed headers", keyedHeaders, Damage::kNone}, {"keyed headers, data", keyedHeaders, Damage::kData},
      {"keyed headers, hash", keyedHeaders, Damage::kHash},
  };
  const auto untouched = UntouchedClient();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RarTestOptions options = c.options;
    options.wrongHash = c.damage == Damage::kHash;
    std::string archive = testsupport::WriteRar5Archive({{"app.bin", payload}}, options);
    if (c.damage == Damage::kData) {
      // The data's last byte lies just before the end block (8 bytes, or an
      // IV and one cipher block when headers are encrypted).
      const size_t endBlock = options.encryptHeaders ? 32 : 8;
      archive[archive.size() - endBlock - 1] ^= 0x01;
    }
    const Outcome o = RunUpdate(archive);
    if (!options.encryptHeaders) {
      // Plain headers are never applied; the wrapper alone checks the hash.
      EXPECT_EQ(o.exit, tarnex::kExitNothingApplied);
      EXPECT_TRUE(o.archiveKept);
      EXPECT_EQ(o.tree, untouched);
      testsupport::TempDir dir;
      tarnex::CTKUnrar unrar;
      EXPECT_EQ(unrar.TestRarFiles(dir.Write("plain.rar", archive), kPassword), c.damage == Damage::kNone);
      if (c.damage != Damage::kNone) {
        EXPECT_EQ(unrar.strLastErrorMsg(), "CRC error - Wrong password?");
      }
      continue;
    }
    if (c.damage == Damage::kNone) {
      EXPECT_EQ(o.exit, tarnex::kExitApplied);
      EXPECT_FALSE(o.archiveKept);
      EXPECT_EQ(o.tree.at("app.bin"), payload);
    } else {
      EXPECT_EQ(o.exit, tarnex::kExitNothingApplied);
      EXPECT_TRUE(o.archiveKept);
      EXPECT_EQ(o.tree, untouched);
      EXPECT_NE(std::find(o.log.begin(), o.log.end(), "CRC error - Wrong password?"), o.log.end())
          << ::testing::PrintToString(o.log);
    }
  }
}

}  // namespace
