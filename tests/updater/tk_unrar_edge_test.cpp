// The archive wrapper's edge cases: list arrays, open errors, the password
// question, the facts of each file, solid and multi-volume archives, damaged
// headers, and archives from libarchive's own test suite.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "tests/support/rar_writer.h"
#include "tests/updater/updater_world.h"
#include "updater/rar_keys.h"
#include "updater/tk_unrar.h"

namespace {

using testsupport::RarTestEntry;
using testsupport::RarTestOptions;
using updatertest::ProgramFolderScope;
using updatertest::RecordingListener;

// Builds small RAR 4 and RAR 5 archives, sometimes flips a byte in them, and checks what CTKUnrar
// returns, which events its listener records and what the log says. Each test writes the bytes
// into its ProgramFolderScope, then passes the path to a list, test or extract call. Texts are
// compared exactly, so a change of wording in the wrapper breaks these tests. A RecordingListener
// collects events across calls, so a test that reuses one clears it or looks at the last event.
// Files supplies f1.txt with 10 bytes, f2.txt with 20 and so on, and expected names and sizes rely
// on that.
std::vector<RarTestEntry> Files(int count) {
  std::vector<RarTestEntry> out;
  for (int i = 1; i <= count; ++i) out.push_back({"f" + std::to_string(i) + ".txt", std::string(i * 10, 'x')});
  return out;
}

TEST(ListRarFiles, AnArrayOfOneElementIsRefusedBeforeTheArchiveIsOpened) {
  ProgramFolderScope world;
  RecordingListener events;
  tarnex::CTKUnrar unrar(&events);
  // Sizes 0 and 1 are both refused. The archive named here is never written, so an attempt to open
  // it would show up as an open error instead of the array error.
  for (size_t size : {0u, 1u}) {
    std::vector<std::string> names(size);
    EXPECT_FALSE(unrar.ListRarFiles(world / "missing.rar", names, ""));
    // The brackets are empty because no entry has been read yet; in the test with four slots they
    // hold the entry that did not fit.
    EXPECT_EQ(events.events.back(), "ProcessError 5000 Supplied array to small to fit all files []");
  }
  // The log names the archive here, not an entry, and its label is spelled differently from the
  // one logged when an entry does not fit. Both spellings are part of the expected text.
  EXPECT_EQ(world.LogMessages().back(),
            "Supplied array to small to fit all files,Currentfile name:" + (world / "missing.rar"));
}

TEST(ListRarFiles, FiveFilesIntoFourSlotsFillThemAndFailOnTheFifth) {
  ProgramFolderScope world;
  const std::string archive = world.dir().Write("five.rar", testsupport::WriteRar5Archive(Files(5)));
  RecordingListener events;
  tarnex::CTKUnrar unrar(&events);
  // One slot fewer than there are files, and more than one, so the call gets past the size check
  // and fails only while it reads the entries.
  std::vector<std::string> names(4);
  EXPECT_FALSE(unrar.ListRarFiles(archive, names, ""));
  // A failed listing still leaves the names it had read in the caller's array, so a false return
  // does not mean the array is untouched.
  EXPECT_EQ(names, (std::vector<std::string>{"f1.txt", "f2.txt", "f3.txt", "f4.txt"}));
  EXPECT_EQ(events.events.back(), "ProcessError 5000 Supplied array to small to fit all files [f5.txt]");
  EXPECT_EQ(world.LogMessages().back(), "Supplied array to small to fit all files,CurrentFilename:f5.txt");
}

TEST(OpenErrors, NamesWhatWentWrongWithTheArchiveItself) {
  ProgramFolderScope world;
  std::string damaged = testsupport::WriteRar5Archive(Files(2));
  // In RAR 5 the signature takes bytes 0 to 7 and the main header's checksum bytes 8 to 11. Byte
  // 12 is the first one the checksum covers, so the signature still matches and the error is a
  // broken header, not "not RAR archive".
  damaged[12] ^= 0x55;  // inside the main header
  const struct {
    std::string file;
    std::string content;
    std::string expected;
  } cases[] = {
      {"missing.rar", "", "OpenError 15 Cannot open file"},
      {"text.rar", "just some text, no archive", "OpenError 13 File is not RAR archive"},
      {"damaged.rar", damaged, "OpenError 12 Archive header broken"},
  };
  for (const auto& c : cases) {
    // Empty content stands for a file that must not exist, so the first case reaches the wrapper
    // with nothing on disk.
    if (!c.content.empty()) world.dir().Write(c.file, c.content);
    RecordingListener events;
    tarnex::CTKUnrar unrar(&events);
    EXPECT_FALSE(unrar.TestRarFiles(world / c.file, ""));
    // The whole list is compared, so the open error has to be the only event: no file may be
    // announced after it.
    EXPECT_EQ(events.events, std::vector<std::string>{c.expected}) << c.file;
    // The log holds the text without event name and code. In "OpenError 15 Cannot open file" the
    // first space is at index 9, so a search from 10 finds the one at 12, and the rest from 13 is
    // "Cannot open file".
    EXPECT_EQ(world.LogMessages().back(), c.expected.substr(c.expected.find(' ', 10) + 1));
  }
}

TEST(Damage, ABrokenHeaderAfterAGoodFileFailsTheWholeArchive) {
  ProgramFolderScope world;
  std::string archive = testsupport::WriteRar4Archive(Files(3));
  // The second file header's checksum no longer fits.
  const size_t second = archive.find("f2.txt");
  // Flipping this bit turns "f2.txt" into "F2.txt". The name is still well formed, so only the
  // header checksum can reveal the change. The file contents are all 'x', so the search can only
  // hit the name.
  archive[second] ^= 0x20;
  const std::string path = world.dir().Write("damaged.rar", archive);
  tarnex::CTKUnrar unrar;
  EXPECT_FALSE(unrar.ExtractRarFiles(path, world / "out", ""));
  // f3.txt is intact in the archive but lies behind the broken header, and extraction must not
  // skip ahead to it.
  EXPECT_FALSE(std::filesystem::exists(world / "out/f3.txt"));
}

TEST(Damage, DamagedStoredDataFailsItsChecksum) {
  for (bool rar5 : {false, true}) {
    ProgramFolderScope world;
    std::string archive = rar5 ? testsupport::WriteRar5Archive({{"a.txt", "alpha beta gamma"}})
                               : testsupport::WriteRar4Archive({{"a.txt", "alpha beta gamma"}});
    // The search works because the data is stored unpacked and unencrypted. "beta" becomes "Beta",
    // the length stays the same and the headers are untouched, so the data checksum alone catches
    // it.
    archive[archive.find("beta")] ^= 0x20;
    const std::string path = world.dir().Write("damaged.rar", archive);
    RecordingListener events;
    tarnex::CTKUnrar unrar(&events);
    EXPECT_FALSE(unrar.ExtractRarFiles(path, world / "out", "")) << rar5;
    // The text has no "Wrong password?" because the archive is not encrypted; the password tests
    // expect that suffix for the same code 12.
    EXPECT_EQ(events.events.back(), "ProcessError 12 CRC error [a.txt]") << rar5;
  }
}

TEST(Password, AnEncryptedArchiveWithoutPasswordAsksAndThenBlamesThePassword) {
  ProgramFolderScope world;
  RarTestOptions options;
  options.password = "secret";
  options.kdfCount = 4;
  // Both formats must behave alike here. Only the version text in the ProcessingFile event
  // differs, 2.9 or 5.0.
  for (bool rar5 : {false, true}) {
    const std::string archive =
        world.dir().Write("enc.rar", rar5 ? testsupport::WriteRar5Archive(Files(2), options)
                                          : testsupport::WriteRar4Archive(Files(2), options));
    RecordingListener events;
    tarnex::CTKUnrar unrar(&events);
    EXPECT_FALSE(unrar.TestRarFiles(archive, ""));
    // An assertion, not an expectation: with fewer than three events the indexes below would read
    // past the end of the vector.
    ASSERT_GE(events.events.size(), 3u);
    // The question comes when the archive is opened.
    EXPECT_EQ(events.events[0], "MissingPassword");
    // The headers are not encrypted, so the name and the 10 bytes of f1.txt are reported even
    // though no password was given. The failure comes only with the file's data.
    EXPECT_EQ(events.events[1], "ProcessingFile f1.txt 10 " + std::string(rar5 ? "5.0 48" : "2.9 48"));
    EXPECT_EQ(events.events[2], "ProcessError 12 CRC error - Wrong password? [f1.txt]");
    const auto log = world.LogMessages();
    // The whole log is searched, so the position of this line among the others is left open.
    EXPECT_NE(std::find(log.begin(), log.end(), "password wrong"), log.end());

    // A listener that answers the question opens the archive.
    events.events.clear();
    // The call below still passes an empty password, so success depends on the wrapper asking the
    // listener and using its answer.
    events.passwordAnswer = "secret";
    EXPECT_TRUE(unrar.TestRarFiles(archive, "")) << unrar.strLastErrorMsg();
  }
}

// Encrypted headers that do not open: RAR 5's check value names a wrong
// password; RAR 4 cannot tell it from damage and names both.
TEST(Password, EncryptedHeadersNameAWrongPasswordAsFarAsTheFormatTells) {
  ProgramFolderScope world;
  RarTestOptions options;
  options.password = "secret";
  options.kdfCount = 4;
  options.encryptHeaders = true;
  const struct {
    const char* label;
    bool rar5;
    const char* password;
    bool damaged;  // the end block's last cipher block
    std::string expected;
  } cases[] = {
      {"rar5, wrong password", true, "wrong", false, "OpenError 24 Wrong password"},
      {"rar5, damaged header", true, "secret", true, "OpenError 12 Archive header broken"},
      {"rar4, wrong password", false, "wrong", false, "OpenError 12 Archive header broken - Wrong password?"},
      {"rar4, damaged header", false, "secret", true, "OpenError 12 Archive header broken - Wrong password?"},
  };
  for (const auto& c : cases) {
    std::string bytes = c.rar5 ? testsupport::WriteRar5Archive(Files(2), options)
                               : testsupport::WriteRar4Archive(Files(2), options);
    // The third byte from the end lies within the last 16-byte AES block. The password is right in
    // these cases, so the key is good and the damage appears only when the decrypted header fails
    // its checksum.
    if (c.damaged) bytes[bytes.size() - 3] ^= 0x10;
    const std::string archive = world.dir().Write("enc.rar", bytes);
    RecordingListener events;
    tarnex::CTKUnrar unrar(&events);
    EXPECT_FALSE(unrar.TestRarFiles(archive, c.password)) << c.label;
    // Opening fails before any entry can be read, so there is no ProcessingFile event, and no
    // MissingPassword either, because a password was supplied.
    EXPECT_EQ(events.events, std::vector<std::string>{c.expected}) << c.label;
    EXPECT_EQ(world.LogMessages().back(), c.expected.substr(c.expected.find(' ', 10) + 1)) << c.label;
  }
}

// Listing and extracting are judged separately because they can differ for one archive: volumes of
// both formats list but fail to extract, a solid RAR 5 archive does both, and a solid RAR 4
// archive does neither.
TEST(SolidAndVolumes, AreListedButNotUnpacked) {
  ProgramFolderScope world;
  const struct {
    std::string label;
    bool rar5;
    bool solid;
    bool volume;
    bool lists;
    bool extracts;
    std::string error;
  } cases[] = {
      // libarchive 3.6 reads no solid RAR 4 archive, not even its list.
      {"rar4_solid", false, true, false, false, false, "ProcessError 14 Unknown archive format [f1.txt]"},
      {"rar5_solid", true, true, false, true, true, ""},
      {"rar4_volume", false, false, true, true, false, "ProcessError 15 Volume open error [f1.txt]"},
      {"rar5_volume", true, false, true, true, false, "ProcessError 15 Volume open error [f1.txt]"},
  };
  for (const auto& c : cases) {
    RarTestOptions options;
    options.solid = c.solid;
    options.volume = c.volume;
    const std::string archive =
        world.dir().Write(c.label + ".rar", c.rar5 ? testsupport::WriteRar5Archive(Files(3), options)
                                                   : testsupport::WriteRar4Archive(Files(3), options));
    RecordingListener events;
    tarnex::CTKUnrar unrar(&events);
    // Five slots for three files, so a failed listing can only come from the archive and not from
    // a full array.
    std::vector<std::string> names(5);
    EXPECT_EQ(unrar.ListRarFiles(archive, names, ""), c.lists) << c.label;
    if (c.lists) {
      EXPECT_EQ(names[2], "f3.txt") << c.label;
    }
    // Listing has already added events to this listener. Without the clear, an error left by the
    // listing could pass for the one expected from the extraction.
    events.events.clear();
    EXPECT_EQ(unrar.ExtractRarFiles(archive, world / c.label, ""), c.extracts) << c.label;
    if (!c.extracts) {
      EXPECT_EQ(events.events.back(), c.error) << c.label;
    }
  }
}

TEST(Progress, RaisedInStepsWhileAFileIsDelivered) {
  ProgramFolderScope world;
  const std::string archive =
      world.dir().Write("big.rar", testsupport::WriteRar5Archive({{"big.bin", std::string(300000, 'b')}}));
  RecordingListener events;
  tarnex::CTKUnrar unrar(&events);
  ASSERT_TRUE(unrar.TestRarFiles(archive, ""));
  // Whatever the block sizes, the steps never run ahead of the data.
  std::vector<std::string> progress;
  // rfind with position 0 tests only the start of the string, so ProcessingFile and ProcessError
  // events are not counted.
  for (const auto& e : events.events)
    if (e.rfind("Progress", 0) == 0) progress.push_back(e);
  // Without this check the upper limit below would also hold if no progress were raised at all.
  ASSERT_FALSE(progress.empty());
  // An upper limit instead of an exact count, since the number of steps may vary with the block
  // sizes in which the data arrives.
  EXPECT_LE(progress.size(), 25u);
}

// Fixtures are kept as uuencoded text in a folder set at build time. This returns the decoded
// archive bytes, and the callers write them to a file because the wrapper takes a path.
std::string Fixture(const std::string& name) { return testsupport::UuDecodeFile(std::string(RAR_FIXTURE_DIR) + "/" + name); }

TEST(LibarchiveFixtures, UnicodeNamesLinksAndDamagedCompressedData) {
  ProgramFolderScope world;
  {
    const std::string archive = world.dir().Write("u4.rar", Fixture("rar4_unicode.rar.uu"));
    tarnex::CTKUnrar unrar;
    std::vector<std::string> names(8);
    EXPECT_TRUE(unrar.ListRarFiles(archive, names, ""));
    // The escaped bytes are UTF-8, so names must come out in that encoding. A match anywhere in a
    // name is enough, which leaves folder and extension open.
    EXPECT_NE(std::find_if(names.begin(), names.end(),
                           [](const std::string& n) { return n.find("\xE6\xBC\xA2\xE5\xAD\x97") != std::string::npos; }),
              names.end())
        << ::testing::PrintToString(names);
    EXPECT_TRUE(unrar.ExtractRarFiles(archive, world / "u4", "")) << unrar.strLastErrorMsg();
  }
  {
    // Links would point anywhere: they fail the extraction.
    const std::string archive = world.dir().Write("u5.rar", Fixture("rar5_unicode.rar.uu"));
    RecordingListener events;
    tarnex::CTKUnrar unrar(&events);
    // Testing creates nothing on disk, so the links do no harm here; the same archive fails only
    // when it is extracted.
    EXPECT_TRUE(unrar.TestRarFiles(archive, "")) << unrar.strLastErrorMsg();
    EXPECT_FALSE(unrar.ExtractRarFiles(archive, world / "u5", ""));
    EXPECT_EQ(unrar.strLastErrorMsg(), "File create error");
    // The call returned false, yet this regular file is there with its full content: a refused
    // link does not remove what was extracted.
    EXPECT_EQ(testsupport::ReadFileBytes(world / "u5/\xF0\x9D\x92\xBB\xF0\x9D\x92\xBE\xF0\x9D\x93\x81\xF0\x9D\x91\x92.txt"),
              "This is from \xF0\x9D\x92\xBB\xF0\x9D\x92\xBE\xF0\x9D\x93\x81\xF0\x9D\x91\x92.txt");
  }
  {
    const std::string archive = world.dir().Write("r5.rar", Fixture("rar5_compressed.rar.uu"));
    tarnex::CTKUnrar unrar;
    EXPECT_TRUE(unrar.ExtractRarFiles(archive, world / "r5", "")) << unrar.strLastErrorMsg();
    EXPECT_EQ(testsupport::ReadFileBytes(world / "r5/payload/real_after.txt"), "i am a real rar entry");
  }
  {
    const std::string archive = world.dir().Write("c4.rar", Fixture("rar4_compressed.rar.uu"));
    RecordingListener events;
    tarnex::CTKUnrar unrar(&events);
    EXPECT_FALSE(unrar.TestRarFiles(archive, ""));
    // The last event names the damaged file, so nothing may be reported after the failure.
    EXPECT_EQ(events.events.back(), "ProcessError 12 CRC error [f2500.bin]");
  }
}

// Packed data as RAR itself writes it (a real solid archive), encrypted as
// rar encrypts: padded to whole AES blocks, with keyed checksums or, within
// encrypted headers, plain ones.
TEST(LibarchiveFixtures, PackedDataEncryptedAsWinRarDoesIsExtractedWithTheRightPasswordOnly) {
  ProgramFolderScope world;
  // The first file only: the second needs a newer libarchive than some
  // systems carry.
  const std::string plain = testsupport::KeepFirstRar5Files(Fixture("rar5_solid_packed.rar.uu"), 1);
  const std::string plainArchive = world.dir().Write("plain.rar", plain);
  tarnex::CTKUnrar reference;
  // The unencrypted archive gives the content that every encrypted case is compared with, so the
  // test stops here if it cannot be extracted.
  ASSERT_TRUE(reference.ExtractRarFiles(plainArchive, world / "plain", "")) << reference.strLastErrorMsg();
  const std::string a = testsupport::ReadFileBytes(world / "plain/a.txt");
  ASSERT_EQ(a.size(), 200000u);
  // Checks the reference itself: the text repeats every 997 bytes, so the second stretch must
  // equal the first. Otherwise a decoding error shared by all cases would go unnoticed.
  EXPECT_EQ(a.substr(997, 997), a.substr(0, 997));

  struct Case {
    const char* label;
    bool encryptHeaders;
    bool keyedSums;
    bool checkValue;
    const char* password;
    bool extracts;
    const char* error;
  };
  // The archive is encrypted with "right" each time; the password column is what the caller
  // supplies. With encrypted headers, a wrong one is named outright if there is a check value and
  // looks like header damage if not. With only the data encrypted it ends as a checksum error,
  // check value or no.
  const Case cases[] = {
      {"data", false, true, true, "right", true, ""},
      {"data and headers", true, true, true, "right", true, ""},
      {"data and headers, plain checksums", true, false, true, "right", true, ""},
      {"data and headers, plain checksums, wrong password", true, false, true, "wrong", false, "Wrong password"},
      {"data, plain checksums", false, false, true, "right", true, ""},
      {"data, wrong password", false, true, true, "wrong", false, "CRC error - Wrong password?"},
      {"data, wrong password, no check value", false, true, false, "wrong", false, "CRC error - Wrong password?"},
      {"data and headers, wrong password", true, true, true, "wrong", false, "Wrong password"},
      {"data and headers, wrong password, no check value", true, true, false, "wrong", false,
       "Archive header broken - Wrong password?"},
  };
  for (const Case& c : cases) {
    testsupport::RarTestOptions o;
    o.password = "right";
    o.kdfCount = 4;
    o.encryptHeaders = c.encryptHeaders;
    o.keyedSums = c.keyedSums;
    o.checkValue = c.checkValue;
    const std::string archive = world.dir().Write("enc.rar", testsupport::EncryptRar5Archive(plain, o));
    // A folder for each case, so that an a.txt left by an earlier success cannot satisfy a later
    // comparison.
    const std::string dest = world / (std::string("out ") + c.label);
    tarnex::CTKUnrar unrar;
    EXPECT_EQ(unrar.ExtractRarFiles(archive, dest, c.password), c.extracts) << c.label << ": " << unrar.strLastErrorMsg();
    if (c.extracts) {
      EXPECT_EQ(testsupport::ReadFileBytes(dest + "/a.txt"), a) << c.label;
    } else {
      EXPECT_EQ(unrar.strLastErrorMsg(), c.error) << c.label;
    }
  }
}

// A refused entry says why in the log; the error text and event stay the
// library's. A file copy, as RAR writes it (no data, the copied entry's
// size and checksum), is refused as the link it is, never taken for a
// wrong password.
TEST(Refusals, TheLogNamesWhyAnEntryIsNotCreated) {
  ProgramFolderScope world;
  // Builds an entry without data that only points elsewhere. The numbers passed below are the link
  // types: 1 symbolic link, 3 junction, 4 hard link, 5 file copy.
  const auto link = [](const char* name, int type, const char* target) {
    RarTestEntry e{name, ""};
    e.redirection = type;
    e.target = target;
    return e;
  };
  // The third name steps into "a", back out and then above the destination. The hard link and the
  // file copy point to f1.txt, which is in the same archive, and are refused all the same.
  const struct {
    const char* label;
    RarTestEntry entry;
    std::string cause;
  } cases[] = {
      {"absolute", {"/tmp/escaped.txt", "outside"}, "the name is an absolute path"},
      {"parent", {"../escaped.txt", "outside"}, "the name has a \"..\" part"},
      {"parent inside", {"a/../../escaped.txt", "outside"}, "the name has a \"..\" part"},
      {"drive", {"C:/escaped.txt", "outside"}, "the name starts with a drive"},
      {"symbolic link", link("lib", 1, "/etc/passwd"), "the entry is a symbolic link to \"/etc/passwd\""},
      {"junction", link("lib", 3, "/etc"), "the entry is a junction to \"/etc\""},
      {"hard link", link("lib", 4, "f1.txt"), "the entry is a hard link to \"f1.txt\""},
      {"file copy", link("lib", 5, "f1.txt"), "the entry is a file copy (a link to another entry) to \"f1.txt\""},
  };
  // Runs each refusal again with encryption. The expected texts do not change, so an entry without
  // data must not end as a password error.
  for (bool encrypted : {false, true}) {
    RarTestOptions options;
    if (encrypted) options.password = "secret";
    options.kdfCount = 2;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (encrypted ? ", encrypted" : ""));
      const std::string archive =
          world.dir().Write("refused.rar", testsupport::WriteRar5Archive({{"f1.txt", "first"}, c.entry}, options));
      RecordingListener events;
      tarnex::CTKUnrar unrar(&events);
      EXPECT_FALSE(unrar.ExtractRarFiles(archive, world / "out", options.password));
      EXPECT_EQ(unrar.strLastErrorMsg(), "File create error");
      EXPECT_EQ(events.events.back(), "ProcessError 16 File create error [" + c.entry.name + "]");
      // The event keeps the general text, while the log puts the cause between it and the name, as
      // in: File create error: the name is an absolute path: "/tmp/escaped.txt".
      EXPECT_EQ(world.LogMessages().back(), "File create error: " + c.cause + ": \"" + c.entry.name + "\"");
    }
  }
}

// A disk that fills while a file is written: the log gives the system's
// reason. The wrapper writes below any folder it is given, so /dev serves
// as the destination and its "full" as the entry.
TEST(Refusals, AWriteThatFailsLogsTheSystemsReason) {
  // /dev/full is a Linux device that refuses every write with "no space left". Systems without it,
  // or where it is not writable, skip the test.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ProgramFolderScope world;
  const std::string archive =
      world.dir().Write("full.rar", testsupport::WriteRar5Archive({{"full", std::string(100000, 'f')}}));
  RecordingListener events;
  tarnex::CTKUnrar unrar(&events);
  // The destination "/dev" and the entry "full" together make /dev/full, so opening succeeds and
  // the write is what fails.
  EXPECT_FALSE(unrar.ExtractRarFiles(archive, "/dev", ""));
  EXPECT_EQ(unrar.strLastErrorMsg(), "Write error");
  EXPECT_EQ(events.events.back(), "ProcessError 19 Write error [full]");
  EXPECT_EQ(world.LogMessages().back(), "Write error: No space left on device: \"full\"");
}

// An archive whose files each name a salt of their own asks for a key
// derivation each: past the bound it is refused at once, with the reason.
TEST(Refusals, AnArchiveAskingForTooManyKeyDerivationsIsRefused) {
  ProgramFolderScope world;
  RarTestOptions options;
  options.password = "secret";
  options.kdfCount = 2;
  options.saltPerFile = true;
  // Twenty files with a salt each must ask for more derivations than kRarMaxKeyDerivations allows.
  // If that constant is raised, this count may have to grow with it.
  const std::string archive = world.dir().Write("salts.rar", testsupport::WriteRar5Archive(Files(20), options));
  RecordingListener events;
  tarnex::CTKUnrar unrar(&events);
  EXPECT_FALSE(unrar.ExtractRarFiles(archive, world / "out", "secret"));
  // The password is right, so the bound alone causes the failure. It strikes at opening, before a
  // single file is announced.
  EXPECT_EQ(events.events, std::vector<std::string>{"OpenError 12 Archive header broken"});
  EXPECT_EQ(world.LogMessages().back(),
            "Archive header broken: the archive asks for more than " + std::to_string(tarnex::kRarMaxKeyDerivations) +
                " password key derivations (each costs seconds)");
  EXPECT_FALSE(std::filesystem::exists(world / "out/f1.txt"));
}

}  // namespace
