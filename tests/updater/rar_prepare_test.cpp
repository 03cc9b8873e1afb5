// The header readers on cut and damaged archives: every answer is a status,
// never a read past the end (the sanitizers watch).

#include <gtest/gtest.h>

#include "tests/support/rar_writer.h"
#include "updater/rar_prepare.h"

namespace {

using testsupport::RarTestOptions;

const std::vector<testsupport::RarTestEntry> kEntries = {
    {"dir", "", true}, {"dir/a.txt", "alpha alpha alpha"}, {"b.bin", std::string(70, 'b')}};

struct DamageCase {
  std::string label;
  bool rar5;
  RarTestOptions options;
  size_t step;  // every step-th cut and flipped byte
};

TEST(PrepareArchive, CutOrFlippedArchivesGiveAStatusAndNeverReadPastTheEnd) {
  RarTestOptions encrypted;
  encrypted.password = "pw";
  encrypted.kdfCount = 1;
  RarTestOptions headers = encrypted;
  headers.encryptHeaders = true;
  // RAR 4 keys take long to derive: fewer cuts there.
  const DamageCase cases[] = {
      {"rar4_plain", false, {}, 1},          {"rar5_plain", true, {}, 1},
      {"rar5_encrypted", true, encrypted, 1}, {"rar5_headers", true, headers, 1},
      {"rar4_encrypted", false, encrypted, 41}, {"rar4_headers", false, headers, 47},
  };
  for (const DamageCase& c : cases) {
    const std::string archive =
        c.rar5 ? testsupport::WriteRar5Archive(kEntries, c.options) : testsupport::WriteRar4Archive(kEntries, c.options);
    const auto password = [&] { return c.options.password; };
    tarnex::PreparedArchive whole;
    ASSERT_EQ(tarnex::PrepareArchive({archive.begin(), archive.end()}, password, whole), tarnex::PrepareStatus::kOk)
        << c.label;
    EXPECT_EQ(whole.files.size(), kEntries.size()) << c.label;
    for (size_t at = 0; at < archive.size(); at += c.step) {
      tarnex::PreparedArchive out;
      // Whatever the cut, the archive is not whole: never "ok".
      EXPECT_NE(
          tarnex::PrepareArchive({archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(at)}, password, out),
          tarnex::PrepareStatus::kOk)
          << c.label << " cut at " << at;
      std::vector<uint8_t> flipped(archive.begin(), archive.end());
      flipped[at] ^= 0xA5;
      tarnex::PrepareArchive(flipped, password, out);
    }
  }
}

TEST(PrepareArchive, AnArchiveCutAtABlockBoundaryIsBroken) {
  RarTestOptions encrypted;
  encrypted.password = "pw";
  encrypted.kdfCount = 1;
  RarTestOptions headers = encrypted;
  headers.encryptHeaders = true;
  const struct {
    const char* label;
    bool rar5;
    RarTestOptions options;
    size_t endBlock;  // bytes of the end-of-archive block as written
  } cases[] = {
      {"rar5_plain", true, {}, 8},
      {"rar5_encrypted", true, encrypted, 8},
      {"rar5_headers", true, headers, 32},  // IV and one cipher block
      {"rar4_plain", false, {}, 7},
      {"rar4_headers", false, headers, 24},  // salt and one cipher block
  };
  for (const auto& c : cases) {
    const std::string archive =
        c.rar5 ? testsupport::WriteRar5Archive(kEntries, c.options) : testsupport::WriteRar4Archive(kEntries, c.options);
    const std::vector<uint8_t> cut(archive.begin(), archive.end() - static_cast<std::ptrdiff_t>(c.endBlock));
    tarnex::PreparedArchive out;
    EXPECT_EQ(tarnex::PrepareArchive(cut, [&] { return c.options.password; }, out),
              tarnex::PrepareStatus::kBrokenHeader)
        << c.label;
  }
}

TEST(PrepareArchive, PlainArchivesPassUnchangedAndEncryptedOnesLoseTheirEncryption) {
  RarTestOptions encrypted;
  encrypted.password = "pw";
  encrypted.kdfCount = 1;
  encrypted.encryptHeaders = true;
  for (bool rar5 : {false, true}) {
    const std::string plain = rar5 ? testsupport::WriteRar5Archive(kEntries) : testsupport::WriteRar4Archive(kEntries);
    tarnex::PreparedArchive out;
    ASSERT_EQ(tarnex::PrepareArchive({plain.begin(), plain.end()}, [] { return std::string(); }, out),
              tarnex::PrepareStatus::kOk);
    EXPECT_EQ(std::string(out.bytes.begin(), out.bytes.end()), plain);

    // Decrypting an encrypted archive gives the plain archive's bytes.
    const std::string archive =
        rar5 ? testsupport::WriteRar5Archive(kEntries, encrypted) : testsupport::WriteRar4Archive(kEntries, encrypted);
    ASSERT_EQ(tarnex::PrepareArchive({archive.begin(), archive.end()}, [] { return std::string("pw"); }, out),
              tarnex::PrepareStatus::kOk);
    EXPECT_EQ(std::string(out.bytes.begin(), out.bytes.end()), plain) << rar5;
    for (const auto& file : out.files) EXPECT_FALSE(file.wrongPassword) << file.name;
  }
}

}  // namespace
