// File associations: the class keys under both roots, further verbs, and
// the freedesktop MIME type, desktop entry and default handler.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/desktop/registry.h"
#include "common/desktop/registry_xdg.h"
#include "platform/com/error.h"
#include "tests/support/command_output.h"
#include "tests/desktop/temp_home.h"
#include "tests/support/temp_dir.h"

namespace {

using korm::clsRegistry;

// The desktop-neutral form of the query, whatever session runs the tests.
const std::string kQuery =
    "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID "
    "xdg-mime query default ";

// The command's output without its final line breaks.
std::string Output(const std::string& command) {
  std::string out = testsupport::CommandOutput("timeout 20 " + command);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class AssociationTest : public ::testing::Test {
 protected:
  // The text at key under the root, or "<none>".
  std::string Read(korm::ERegistryClassConstants root, const std::string& key) {
    clsRegistry r;
    r.ClassKey(root);
    r.SectionKey(key);
    r.ValueKey("");
    r.Default("<none>");
    return r.Value().ToString();
  }
  // Both roots hold the same text at key; that text.
  std::string ReadBoth(const std::string& key) {
    const std::string classes = Read(korm::HKEY_CLASSES_ROOT, key);
    EXPECT_EQ(Read(korm::HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\" + key), classes) << key;
    return classes;
  }

  desktoptest::TempHome home;
  clsRegistry reg;
};

TEST_F(AssociationTest, ProgramIsRegisteredUnderBothRoots) {
  reg.CreateEXEAssociation("  /opt/P/a app ", "c", "C files", "abc", "", false, "", false, "", false, "", 0);
  const struct {
    const char* key;
    const char* text;
  } expected[] = {
      {".abc", "c"},
      {"c", "C files"},
      {"c\\shell\\open", "&Open"},
      {"c\\shell\\open\\command", "\"/opt/P/a app\" \"%1\""},
      {"c\\DefaultIcon", "\"/opt/P/a app\",0"},
      {"c\\shell\\print", "<none>"},
  };
  for (const auto& e : expected) EXPECT_EQ(ReadBoth(e.key), e.text) << e.key;
  EXPECT_EQ(reg.ClassKey(), korm::HKEY_LOCAL_MACHINE);
}

TEST_F(AssociationTest, OptionalVerbsTakeTheirDefaultTexts) {
  reg.CreateEXEAssociation("\"/opt/b\"", "k", "K", "kk", "Go", true, "", true, "", true, "");
  const struct {
    const char* key;
    const char* text;
  } expected[] = {
      {"k\\shell\\open", "Go"},
      {"k\\shell\\print", "&Print"},
      {"k\\shell\\print\\command", "\"/opt/b\" /p \"%1\""},
      {"k\\shell\\add", "&Install kk"},
      {"k\\shell\\add\\command", "\"/opt/b\" /a \"%1\""},
      {"k\\shell\\new", "&New"},
      {"k\\shell\\new\\command", "\"/opt/b\" /n \"%1\""},
      {"k\\DefaultIcon", "<none>"},
  };
  for (const auto& e : expected) EXPECT_EQ(ReadBoth(e.key), e.text) << e.key;
  std::vector<std::string> verbs;
  int32_t count = 0;
  reg.ClassKey(korm::HKEY_CLASSES_ROOT);
  reg.SectionKey("k\\shell");
  reg.EnumerateSections(verbs, count);
  EXPECT_EQ(verbs, (std::vector<std::string>{"open", "print", "add", "new"}));
}

TEST_F(AssociationTest, AdditionalVerbsNeedTheClassAndWholeTriples) {
  const com::VariantArray four{"a", "b", "c", "d"};
  try {
    reg.CreateAdditionalEXEAssociations("c", four);
    ADD_FAILURE() << "no error";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.Number(), static_cast<int32_t>(0x800469ACu));
    EXPECT_EQ(e.Description(),
              "Invalid parameter list passed to CreateAdditionalEXEAssociations - expected Name/Text/Command");
  }
  try {
    reg.CreateAdditionalEXEAssociations("c", {"edit", "&Edit", "x"});
    ADD_FAILURE() << "no error";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.Number(), static_cast<int32_t>(0x800469ADu));
    EXPECT_EQ(e.Description(), "Error - attempt to create additional associations before class defined.");
  }
  EXPECT_EQ(Read(korm::HKEY_CLASSES_ROOT, "c\\shell\\edit"), "<none>");

  // Straight after the association, whatever root it left the cursor on.
  reg.CreateEXEAssociation("/opt/a", "c", "C", "abc");
  reg.CreateAdditionalEXEAssociations("c", {"edit", "&Edit", "/opt/a /e \"%1\"", "view", "&View", "/opt/v"});
  EXPECT_EQ(ReadBoth("c\\shell\\edit"), "&Edit");
  EXPECT_EQ(ReadBoth("c\\shell\\edit\\command"), "/opt/a /e \"%1\"");
  EXPECT_EQ(ReadBoth("c\\shell\\view\\command"), "/opt/v");
}

TEST_F(AssociationTest, AssociationIsTheDesktopDefaultForItsType) {
  reg.CreateEXEAssociation("/opt/brivo/brivo viewer", "Brivo.Case", "Brivo case", "bcase", "&Open", true);
  const std::string mime = korm::XdgMimeType("Brivo.Case");
  EXPECT_EQ(mime, "application/x-brivo.case");
  const std::string query = kQuery + mime;
  if (Output("sh -c 'command -v xdg-mime'").empty()) GTEST_SKIP() << "xdg-mime is not installed";
  EXPECT_EQ(Output(query), "Brivo.Case.desktop");

  const std::string entry = testsupport::ReadFileBytes(home.dir() / "data/applications/Brivo.Case.desktop");
  EXPECT_NE(entry.find("Exec=\"/opt/brivo/brivo viewer\" %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=application/x-brivo.case;\n"), std::string::npos);
  EXPECT_NE(entry.find("[Desktop Action print]\nName=Print\nExec="), std::string::npos);
  if (!Output("sh -c 'command -v update-mime-database'").empty()) {
    EXPECT_NE(testsupport::ReadFileBytes(home.dir() / "data/mime/globs2").find("application/x-brivo.case:*.bcase"),
              std::string::npos);
  }

  // A second program for the same class takes over; other entries stay.
  reg.CreateEXEAssociation("/opt/other", "Other", "O", "oth");
  reg.CreateEXEAssociation("/opt/new", "Brivo.Case", "Brivo case", "bcase");
  EXPECT_EQ(Output(query), "Brivo.Case.desktop");
  EXPECT_EQ(Output(kQuery + "application/x-other"), "Other.desktop");
  const std::string list = testsupport::ReadFileBytes(home.dir() / "config/mimeapps.list");
  std::size_t lines = 0;
  for (std::size_t at = list.find("application/x-brivo.case="); at != std::string::npos;
       at = list.find("application/x-brivo.case=", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 2u) << list;  // one default, one added association
}

TEST(XdgNamesTest, ClassNamesBecomeSafeFileNames) {
  const struct {
    const char* className;
    const char* mime;
    const char* desktop;
  } cases[] = {
      {"Brivo.Case", "application/x-brivo.case", "Brivo.Case.desktop"},
      {"a/../b", "application/x-a-..-b", "a-..-b.desktop"},
      {"../x", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(korm::XdgMimeType(c.className), c.mime) << c.className;
    EXPECT_EQ(korm::XdgDesktopFileName(c.className), c.desktop) << c.className;
  }
}

}  // namespace
