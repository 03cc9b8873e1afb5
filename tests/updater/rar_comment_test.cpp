// Archive comments: found in each form a RAR archive keeps them, handed over
// in the library's blank-filled buffer, and reported when they cannot be
// read; the files are extracted either way.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/rar_writer.h"
#include "tests/updater/updater_world.h"
#include "updater/tk_unrar.h"

namespace {

using Form = testsupport::RarTestOptions::CommentForm;
using testsupport::RarTestOptions;
using updatertest::ProgramFolderScope;
using updatertest::RecordingListener;

struct CommentCase {
  const char* label;
  bool rar5;
  std::string comment;
  Form form;
  bool encryptHeaders;
  bool damageComment;      // one byte of the comment's text changed
  std::string event;       // the comment event, empty for none
  std::string logLine;     // the log line it leaves, empty for none
};

TEST(Comments, AreFoundInEveryFormOrReportedAndTheFilesStillExtract) {
  const std::string notes = "Release 7.2\r\nFixes the viewer.";
  const std::string tooLong(16384, 'c');
  const std::string bufferSize = " [16384]";
  const CommentCase cases[] = {
      {"rar5 block", true, notes, Form::kBlock, false, false, "CommentFound " + notes + bufferSize, ""},
      {"rar5 block, encrypted headers", true, notes, Form::kBlock, true, false, "CommentFound " + notes + bufferSize,
       ""},
      {"rar4 block", false, notes, Form::kBlock, false, false, "CommentFound " + notes + bufferSize, ""},
      {"rar4 block, encrypted headers", false, notes, Form::kBlock, true, false,
       "CommentFound " + notes + bufferSize, ""},
      {"rar4 main header", false, notes, Form::kMainHeader, false, false, "CommentFound " + notes + bufferSize, ""},
      {"rar5 damaged", true, notes, Form::kBlock, false, true, "CommentError 12 Broken comment", "Broken comment"},
      {"rar4 damaged", false, notes, Form::kBlock, false, true, "CommentError 12 Broken comment", "Broken comment"},
      {"rar4 main header packed", false, notes, Form::kMainHeaderPacked, false, false,
       "CommentError 14 Unknown comment format", "Unknown comment format"},
      {"rar5 too long", true, tooLong, Form::kBlock, false, false,
       "CommentError 20 Buffer too small, comments not completely read",
       "Buffer too small, comments not completely read"},
      {"rar5 none", true, "", Form::kBlock, false, false, "", ""},
      {"rar4 none", false, "", Form::kBlock, false, false, "", ""},
  };
  for (const CommentCase& c : cases) {
    ProgramFolderScope world;
    RarTestOptions o;
    o.comment = c.comment;
    o.commentForm = c.form;
    if (c.encryptHeaders) {
      o.password = "pw";
      o.encryptHeaders = true;
      o.kdfCount = 1;
    }
    std::string bytes = c.rar5 ? testsupport::WriteRar5Archive({{"a.txt", "alpha"}}, o)
                               : testsupport::WriteRar4Archive({{"a.txt", "alpha"}}, o);
    if (c.damageComment) bytes[bytes.find(c.comment) + 3] ^= 0x20;
    const std::string archive = world.dir().Write("c.rar", bytes);
    RecordingListener events;
    tarnex::CTKUnrar unrar(&events);
    EXPECT_TRUE(unrar.ExtractRarFiles(archive, world / "out", o.password)) << c.label << ": " << unrar.strLastErrorMsg();
    EXPECT_EQ(testsupport::ReadFileBytes(world / "out/a.txt"), "alpha") << c.label;
    std::vector<std::string> comments;
    std::copy_if(events.events.begin(), events.events.end(), std::back_inserter(comments),
                 [](const std::string& e) { return e.rfind("Comment", 0) == 0; });
    EXPECT_EQ(comments, c.event.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.event}) << c.label;
    const auto log = world.LogMessages();
    EXPECT_EQ(std::count(log.begin(), log.end(), c.logLine), c.logLine.empty() ? 0 : 1)
        << c.label << ": " << ::testing::PrintToString(log);
  }
}

}  // namespace
