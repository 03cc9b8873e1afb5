// The header readers on cut and damaged archives: every answer is a status,
// never a read past the end (the sanitizers watch).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/rar_writer.h"
#include "tests/updater/rar_forge.h"
#include "updater/rar_keys.h"
#include "updater/rar_pieces.h"
#include "updater/rar_prepare.h"

namespace {

using testsupport::RarTestOptions;

const std::vector<testsupport::RarTestEntry> kEntries = {
    {"dir", "", true}, {"dir/a.txt", "alpha alpha alpha"}, {"b.bin", std::string(70, 'b')}};

// Encrypted with the password "pw" and a quick key derivation.
RarTestOptions Encrypted(bool headers) {
  RarTestOptions o;
  o.password = "pw";
  o.kdfCount = 1;
  o.encryptHeaders = headers;
  return o;
}

// `count` small files, each under a name of its own.
std::vector<testsupport::RarTestEntry> Files(size_t count) {
  std::vector<testsupport::RarTestEntry> out;
  for (size_t i = 0; i < count; ++i) out.push_back({"f" + std::to_string(i), "data " + std::to_string(i)});
  return out;
}

struct DamageCase {
  std::string label;
  bool rar5;
  RarTestOptions options;
  size_t step;  // every step-th cut and flipped byte
};

TEST(PrepareArchive, CutOrFlippedArchivesGiveAStatusAndNeverReadPastTheEnd) {
  const RarTestOptions encrypted = Encrypted(false);
  const RarTestOptions headers = Encrypted(true);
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

// Headers that do not open: sizes a header claims, up to 2^64 - 1, with the
// header's checksum made to fit, are each weighed against what is left of
// the archive before any sum on it, so none wraps to a small one (the
// sanitizers watch the reads); and a wrong password for encrypted headers,
// which RAR 5's check value tells from damage and RAR 4 cannot.
TEST(PrepareArchive, HeadersThatDoNotOpenGiveTheirCause) {
  using testsupport::WithSizes;
  using tarnex::PrepareStatus;
  constexpr uint64_t kMax = ~uint64_t{0};
  // After a checksum and a 10-byte size field, this size wraps the end of
  // the header to 2 bytes past its start.
  constexpr uint64_t kWrapsToTwo = kMax - 11;
  const RarTestOptions encrypted = Encrypted(false);
  const RarTestOptions headers = Encrypted(true);
  RarTestOptions unchecked = headers;
  unchecked.checkValue = false;
  const struct {
    const char* label;
    bool rar5;
    RarTestOptions options;
    const char* password;  // null: the archive's own
    PrepareStatus expected;
  } cases[] = {
      {"rar5 encrypted headers, header size wraps", true, WithSizes(headers, kWrapsToTwo, {}), nullptr,
       PrepareStatus::kBrokenHeader},
      {"rar5 encrypted headers, header size 2^64-1", true, WithSizes(headers, kMax, {}), nullptr,
       PrepareStatus::kBrokenHeader},
      {"rar5 encrypted headers, header size 2^63", true, WithSizes(headers, uint64_t{1} << 63, {}), nullptr,
       PrepareStatus::kBrokenHeader},
      {"rar5 encrypted headers without check value, header size wraps", true, WithSizes(unchecked, kWrapsToTwo, {}),
       nullptr, PrepareStatus::kBrokenHeaderOrWrongPassword},
      {"rar5 encrypted headers, data size 2^64-1", true, WithSizes(headers, {}, kMax), nullptr,
       PrepareStatus::kBrokenHeader},
      {"rar5 plain, header size wraps", true, WithSizes({}, kWrapsToTwo, {}), nullptr, PrepareStatus::kBrokenHeader},
      {"rar5 plain, header size 2^64-1", true, WithSizes({}, kMax, {}), nullptr, PrepareStatus::kBrokenHeader},
      {"rar5 plain, data size 2^64-1", true, WithSizes({}, {}, kMax), nullptr, PrepareStatus::kBrokenHeader},
      {"rar5 encrypted data, data size wraps", true, WithSizes(encrypted, {}, kMax - 40), nullptr,
       PrepareStatus::kBrokenHeader},
      {"rar4 plain, data size 2^64-1", false, WithSizes({}, {}, kMax), nullptr, PrepareStatus::kBrokenHeader},
      {"rar4 encrypted headers, data size 2^64-1", false, WithSizes(headers, {}, kMax), nullptr,
       PrepareStatus::kBrokenHeader},
      {"rar5 encrypted headers, wrong password", true, headers, "wrong", PrepareStatus::kWrongPassword},
      {"rar5 encrypted headers without check value, wrong password", true, unchecked, "wrong",
       PrepareStatus::kBrokenHeaderOrWrongPassword},
      {"rar4 encrypted headers, wrong password", false, headers, "wrong", PrepareStatus::kBrokenHeaderOrWrongPassword},
  };
  for (const auto& c : cases) {
    const std::string archive =
        c.rar5 ? testsupport::WriteRar5Archive(kEntries, c.options) : testsupport::WriteRar4Archive(kEntries, c.options);
    const std::string password = c.password ? c.password : c.options.password;
    tarnex::PreparedArchive out;
    EXPECT_EQ(tarnex::PrepareArchive({archive.begin(), archive.end()}, [&] { return password; }, out), c.expected)
        << c.label;
  }
}

TEST(PrepareArchive, AnArchiveCutAtABlockBoundaryIsBroken) {
  const RarTestOptions encrypted = Encrypted(false);
  const RarTestOptions headers = Encrypted(true);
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
  const RarTestOptions encrypted = Encrypted(true);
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

// Each RAR 5 salt and round count costs one PBKDF2 chain, seconds of work
// at 2^24 rounds: a small archive whose every file names a salt of its own
// once kept the updater busy for minutes. Keys are derived once per salt and
// count, not at all after the first file refuses the password, and an
// archive asking for more than the bound is refused; a round count past
// 2^24 is damage. (Small round counts here: the work is counted, not timed.)
TEST(PrepareArchive, KeyDerivationsAreBoundedPerArchive) {
  using tarnex::PrepareStatus;
  constexpr size_t kBound = tarnex::kRarMaxKeyDerivations;
  const auto options = [](bool saltPerFile, bool headers, std::optional<int> claimed = {}) {
    RarTestOptions o = Encrypted(headers);
    o.kdfCount = 2;
    o.saltPerFile = saltPerFile;
    o.claimedKdfCount = claimed;
    return o;
  };
  const struct {
    const char* label;
    size_t files;
    RarTestOptions options;
    const char* password;
    PrepareStatus expected;
    uint64_t derivations;
  } cases[] = {
      {"one salt for twenty files", 20, options(false, false), "pw", PrepareStatus::kOk, 1},
      {"a salt per file, as many as the bound", kBound, options(true, false), "pw", PrepareStatus::kOk, kBound},
      {"headers and files, as many salts as the bound", kBound - 1, options(true, true), "pw", PrepareStatus::kOk,
       kBound},
      {"a salt per file, twenty files", 20, options(true, false), "pw", PrepareStatus::kTooManyKeyDerivations,
       kBound},
      {"a salt per file, twenty files, wrong password", 20, options(true, false), "wrong", PrepareStatus::kOk, 1},
      {"encrypted headers, wrong password", 20, options(true, true), "wrong", PrepareStatus::kWrongPassword, 1},
      {"round count 2^25", 2, options(false, false, 25), "pw", PrepareStatus::kBrokenHeader, 0},
      {"round count 2^255", 2, options(false, true, 255), "pw", PrepareStatus::kBrokenHeader, 0},
  };
  for (const auto& c : cases) {
    const std::string archive = testsupport::WriteRar5Archive(Files(c.files), c.options);
    const std::string password = c.password;
    tarnex::PreparedArchive out;
    const tarnex::RarKdfWork before = tarnex::RarKdfWorkDone();
    EXPECT_EQ(tarnex::PrepareArchive({archive.begin(), archive.end()}, [&] { return password; }, out), c.expected)
        << c.label;
    EXPECT_EQ(tarnex::RarKdfWorkDone().derivations - before.derivations, c.derivations) << c.label;
    if (c.expected == PrepareStatus::kOk) {
      ASSERT_EQ(out.files.size(), c.files) << c.label;
      // A wrong password is told by the first file; the others are not
      // worked on, and are never unpacked.
      for (const auto& file : out.files) EXPECT_EQ(file.wrongPassword, password == "wrong") << c.label;
    }
  }
}

// Only an archive whose every header is encrypted is applied, so the
// verdict on any other needs no key: read for an update, a plain-header
// archive derives none, however many salts its file headers name (each
// RAR 4 salt once cost its own derivation, minutes for thousands). Any
// archive, RAR 4 as RAR 5, is refused past the bound of derivations,
// whatever its entry count. (Counted, not timed.)
TEST(PrepareArchive, PlainHeadersCostNoKeyAndAnyArchiveABoundedFew) {
  using tarnex::PrepareRule;
  using tarnex::PrepareStatus;
  constexpr size_t kBound = tarnex::kRarMaxKeyDerivations;
  const auto options = [](bool headers, bool saltPerFile) {
    RarTestOptions o = Encrypted(headers);
    o.saltPerFile = saltPerFile;
    return o;
  };
  // Ten thousand file headers, each naming a salt of its own.
  const std::string salted =
      updatertest::Rar4SaltPerFile(testsupport::WriteRar4Archive(Files(10000), options(false, false)));
  const struct {
    const char* label;
    std::string archive;
    PrepareRule rule;
    PrepareStatus expected;
    uint64_t derivations;
  } cases[] = {
      {"RAR 4, plain headers, 10,000 salts, for an update", salted, PrepareRule::kEncryptedHeaders,
       PrepareStatus::kHeadersNotEncrypted, 0},
      {"RAR 4, plain headers, 10,000 salts", salted, PrepareRule::kAnyArchive, PrepareStatus::kTooManyKeyDerivations,
       kBound},
      {"RAR 4, encrypted headers, a salt per file", testsupport::WriteRar4Archive(Files(8), options(true, true)),
       PrepareRule::kEncryptedHeaders, PrepareStatus::kTooManyKeyDerivations, kBound},
      {"RAR 4, encrypted headers, as many salts as the bound",
       testsupport::WriteRar4Archive(Files(kBound - 1), options(true, true)), PrepareRule::kEncryptedHeaders,
       PrepareStatus::kOk, kBound},
      {"RAR 4, encrypted headers, one salt for the files",
       testsupport::WriteRar4Archive(Files(20), options(true, false)), PrepareRule::kEncryptedHeaders,
       PrepareStatus::kOk, 2},
      {"RAR 5, plain headers, a salt per file, for an update",
       testsupport::WriteRar5Archive(Files(20), options(false, true)), PrepareRule::kEncryptedHeaders,
       PrepareStatus::kHeadersNotEncrypted, 0},
      {"RAR 5, encrypted headers, a salt per file", testsupport::WriteRar5Archive(Files(20), options(true, true)),
       PrepareRule::kEncryptedHeaders, PrepareStatus::kTooManyKeyDerivations, kBound},
  };
  for (const auto& c : cases) {
    tarnex::PreparedArchive out;
    const tarnex::RarKdfWork before = tarnex::RarKdfWorkDone();
    EXPECT_EQ(tarnex::PrepareArchive({c.archive.begin(), c.archive.end()}, [] { return std::string("pw"); }, out,
                                     c.rule),
              c.expected)
        << c.label;
    EXPECT_EQ(tarnex::RarKdfWorkDone().derivations - before.derivations, c.derivations) << c.label;
    if (c.expected == PrepareStatus::kHeadersNotEncrypted) {
      // What the plain headers tell, for the refusal to say.
      EXPECT_EQ(out.files.size(), c.archive == salted ? 10000u : 20u) << c.label;
      EXPECT_FALSE(out.headersEncrypted) << c.label;
    }
  }
}

// A file header whose mode names another type than the header's own is
// damaged: libarchive would make the entry what the mode says. Just inside:
// a file's mode without type bits, taken for a file, and RAR 4's links,
// files whose mode says link, refused later as the links they are.
TEST(PrepareArchive, AHeaderWhoseModeNamesAnotherTypeIsDamaged) {
  using tarnex::PrepareStatus;
  const auto entry = [](bool directory, bool windows, uint32_t attributes) {
    testsupport::RarTestEntry e{directory ? "d" : "f", directory ? "" : "data"};
    e.directory = directory;
    e.windows = windows;
    e.attributes = attributes;
    return e;
  };
  const struct {
    const char* label;
    testsupport::RarTestEntry entry;
    bool rar4Fits;
    bool rar5Fits;
  } cases[] = {
      {"a file", entry(false, false, S_IFREG | 0644), true, true},
      {"a file without type bits", entry(false, false, 0644), true, true},
      {"a file whose mode says folder", entry(false, false, S_IFDIR | 0644), false, false},
      {"a file whose mode says link", entry(false, false, S_IFLNK | 0777), true, false},
      {"a file whose mode says character device", entry(false, false, S_IFCHR | 0644), false, false},
      {"a file whose mode says block device", entry(false, false, S_IFBLK | 0644), false, false},
      {"a file whose mode says FIFO", entry(false, false, S_IFIFO | 0644), false, false},
      {"a file whose mode says socket", entry(false, false, S_IFSOCK | 0644), false, false},
      {"a folder", entry(true, false, S_IFDIR | 0755), true, true},
      {"a folder whose mode says file", entry(true, false, S_IFREG | 0755), false, false},
      {"a folder without type bits", entry(true, false, 0755), false, false},
      {"a Windows file", entry(false, true, 0x20), true, true},
      {"a Windows file with the directory attribute", entry(false, true, 0x30), false, false},
      {"a Windows folder", entry(true, true, 0x10), true, true},
      {"a Windows folder without the directory attribute", entry(true, true, 0x20), false, false},
  };
  for (const auto& c : cases) {
    for (const bool rar5 : {false, true}) {
      for (const bool headers : {false, true}) {
        SCOPED_TRACE(std::string(c.label) + (rar5 ? ", RAR 5" : ", RAR 4") +
                     (headers ? ", encrypted headers" : ", plain"));
        const RarTestOptions options = headers ? Encrypted(true) : RarTestOptions{};
        const std::string archive = rar5 ? testsupport::WriteRar5Archive({c.entry}, options)
                                         : testsupport::WriteRar4Archive({c.entry}, options);
        tarnex::PreparedArchive out;
        EXPECT_EQ(tarnex::PrepareArchive({archive.begin(), archive.end()}, [] { return std::string("pw"); }, out),
                  (rar5 ? c.rar5Fits : c.rar4Fits) ? PrepareStatus::kOk : PrepareStatus::kTypeAndModeDisagree);
      }
    }
  }
}

// A rewrite is joined inside the archive read in where every piece lies at
// or after where it goes; a header that grew would overwrite data not yet
// moved, so such a rewrite is joined in a buffer of its own.
TEST(RarPieces, JoinsInPlaceOnlyWhereNothingIsOverwritten) {
  const auto bytes = [](const std::string& s) { return tarnex::Bytes(s.begin(), s.end()); };
  const struct {
    const char* label;
    std::vector<std::pair<std::string, std::pair<size_t, size_t>>> pieces;  // own bytes, or a range
    std::string expected;
  } cases[] = {
      {"shrinking headers", {{"AB", {}}, {"", {3, 3}}, {"C", {}}, {"", {8, 2}}}, "AB345C89"},
      {"a header that grew", {{"ABCDEF", {}}, {"", {2, 3}}}, "ABCDEF234"},
      {"ranges only", {{"", {0, 4}}, {"", {6, 4}}}, "01236789"},
  };
  for (const auto& c : cases) {
    tarnex::RarPieces pieces;
    for (const auto& [own, range] : c.pieces) {
      if (own.empty()) pieces.AddInput(range.first, range.second);
      else pieces.Add(bytes(own));
    }
    EXPECT_EQ(pieces.Join(bytes("0123456789")), bytes(c.expected)) << c.label;
  }
}

}  // namespace
