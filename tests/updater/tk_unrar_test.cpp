// The archive wrapper over stored, compressed and encrypted RAR 4 and RAR 5
// archives.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/rar_writer.h"
#include "tests/updater/updater_world.h"
#include "updater/tk_unrar.h"

namespace {

using testsupport::RarTestEntry;
using testsupport::RarTestOptions;
using updatertest::ProgramFolderScope;
using updatertest::RecordingListener;

// Packs one small tree as RAR 4 and RAR 5, plain and under several password settings, and checks
// that CTKUnrar extracts, tests and lists it, or fails with the right reason for a wrong password.
// Each ExtractCase goes through Write into update.rar, which the parameterized tests then open.
// kTree is both the input and the expected result, so its order and its indexes matter.
const std::vector<RarTestEntry> kTree = {
    {"bin", "", true},
    {"bin/client", "#!/bin/sh\necho new client\n"},
    {"readme.txt", std::string(1000, 'r')},
};

std::string Write(bool rar5, const std::vector<RarTestEntry>& entries, const RarTestOptions& options = {}) {
  return rar5 ? testsupport::WriteRar5Archive(entries, options) : testsupport::WriteRar4Archive(entries, options);
}

struct ExtractCase {
  std::string label;
  bool rar5;
  RarTestOptions options;
  // GoogleTest finds this by argument lookup and prints the label in place of the raw bytes of the
  // struct.
  friend void PrintTo(const ExtractCase& c, std::ostream* os) { *os << c.label; }
};

class ExtractTest : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractTest, RightPasswordExtractsEveryFileAndLogsOneLineEach) {
  const ExtractCase& c = GetParam();
  ProgramFolderScope world;
  const std::string archive = world.dir().Write("update.rar", Write(c.rar5, kTree, c.options));
  tarnex::CTKUnrar unrar;
  ASSERT_TRUE(unrar.ExtractRarFiles(archive, world / "out", c.options.password)) << unrar.strLastErrorMsg();
  EXPECT_EQ(testsupport::ReadFileBytes(world / "out/bin/client"), kTree[1].data);
  EXPECT_EQ(testsupport::ReadFileBytes(world / "out/readme.txt"), kTree[2].data);
  std::vector<std::string> expected;
  // The folder gets a line too, so the expected sizes are 0, 26 and 1000 bytes. The comparison
  // covers the whole log, so any further message fails the test.
  for (const RarTestEntry& e : kTree) expected.push_back("Extracting " + e.name + ",Size:" + std::to_string(e.data.size()) + " Bytes");
  EXPECT_EQ(world.LogMessages(), expected);
}

// A suite of its own, so that it can be instantiated with encrypted cases only; a plain archive
// has no password to get wrong.
class WrongPasswordTest : public ExtractTest {};

TEST_P(WrongPasswordTest, FailsTheFirstFileAndNamesThePassword) {
  const ExtractCase& c = GetParam();
  ProgramFolderScope world;
  const std::string archive = world.dir().Write("update.rar", Write(c.rar5, kTree, c.options));
  RecordingListener events;
  tarnex::CTKUnrar unrar(&events);
  EXPECT_FALSE(unrar.ExtractRarFiles(archive, world / "out", "not the password"));
  EXPECT_FALSE(std::filesystem::exists(world / "out/readme.txt"));
  if (c.options.encryptHeaders) {
    // RAR 5's check value tells a wrong password from damage; RAR 4 cannot.
    EXPECT_EQ(unrar.strLastErrorMsg(),
              c.rar5 && c.options.checkValue ? "Wrong password" : "Archive header broken - Wrong password?");
  } else {
    EXPECT_EQ(unrar.strLastErrorMsg(), "CRC error - Wrong password?");
    // The folder "bin" comes first but has no data to decrypt, so bin/client is the first entry
    // where a wrong key shows.
    EXPECT_EQ(events.events.back(), "ProcessError 12 CRC error - Wrong password? [bin/client]");
  }
}

TEST_P(ExtractTest, TestAndListReadTheSameArchive) {
  const ExtractCase& c = GetParam();
  ProgramFolderScope world;
  const std::string archive = world.dir().Write("update.rar", Write(c.rar5, kTree, c.options));
  tarnex::CTKUnrar unrar;
  EXPECT_TRUE(unrar.TestRarFiles(archive, c.options.password)) << unrar.strLastErrorMsg();
  std::vector<std::string> names(4);
  EXPECT_TRUE(unrar.ListRarFiles(archive, names, c.options.password)) << unrar.strLastErrorMsg();
  // Four slots for three entries: the unused one stays empty, and the folder is listed without a
  // trailing slash.
  EXPECT_EQ(names, (std::vector<std::string>{"bin", "bin/client", "readme.txt", ""}));
}

// The defaults encrypt the data only, with keyed checksums and a check value; each case below
// names just what differs from that.
RarTestOptions Encrypted(bool headers = false, bool keyedSums = true, bool checkValue = true,
                         std::string password = "Update-Password-2026") {
  RarTestOptions o;
  o.password = std::move(password);
  o.encryptHeaders = headers;
  o.keyedSums = keyedSums;
  o.checkValue = checkValue;
  o.kdfCount = 4;
  return o;
}

// Shared by both suites, so every setting is tried with the right password and with a wrong one.
// The long password is 40 letters and one three-byte UTF-8 character.
const auto kEncrypted = ::testing::Values(
    ExtractCase{"rar4_encrypted_data", false, Encrypted()}, ExtractCase{"rar4_encrypted_headers", false, Encrypted(true)},
    // Long enough for the key hash to rewrite its own input.
    ExtractCase{"rar4_long_password", false, Encrypted(true, true, true, std::string(40, 'p') + "\xE5\xAF\x86")},
    ExtractCase{"rar5_encrypted_data", true, Encrypted()}, ExtractCase{"rar5_encrypted_headers", true, Encrypted(true)},
    // As rar writes "-hp": the plain checksums within the encrypted headers.
    ExtractCase{"rar5_encrypted_headers_plain_checksums", true, Encrypted(true, false)},
    ExtractCase{"rar5_plain_checksums_no_check_value", true, Encrypted(false, false, false)},
    ExtractCase{"rar5_headers_no_check_value", true, Encrypted(true, true, false)});
// The label becomes part of the test name, so it must be unique within an instantiation and use
// only letters, digits and underscores.
const auto kLabel = [](const auto& info) { return info.param.label; };

INSTANTIATE_TEST_SUITE_P(Plain, ExtractTest,
                         ::testing::Values(ExtractCase{"rar4_plain", false, {}}, ExtractCase{"rar5_plain", true, {}}),
                         kLabel);
INSTANTIATE_TEST_SUITE_P(Encrypted, ExtractTest, kEncrypted, kLabel);
INSTANTIATE_TEST_SUITE_P(Encrypted, WrongPasswordTest, kEncrypted, kLabel);

}  // namespace
