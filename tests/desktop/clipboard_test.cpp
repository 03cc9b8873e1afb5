// Clipboard file copy on the test X server: what this process puts is read
// by another program (xclip), and what xclip offers is pasted here. Also the
// list formats themselves.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/common_main.h"
#include "common/desktop/clipboard_files.h"
#include "common/desktop/clipboard_formats.h"
#include "common/desktop/desktop_x11.h"
#include "tests/support/command_output.h"
#include "tests/desktop/test_display.h"

// Xlib last: its macros (None, Bool) clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

namespace cf = korm::clipformat;
using Paths = std::vector<std::string>;

TEST(ClipboardFormatTest, FileListsRoundTrip) {
  const struct {
    const char* name;
    Paths paths;
    std::string uriList;
  } cases[] = {
      {"plain", {"/tmp/a.pdf", "/b"}, "file:///tmp/a.pdf\r\nfile:///b\r\n"},
      {"spaces and non-ASCII", {"/x/a b/专利.pdf"}, "file:///x/a%20b/%E4%B8%93%E5%88%A9.pdf\r\n"},
      {"reserved characters", {"/p/#1%?&.txt"}, "file:///p/%231%25%3F%26.txt\r\n"},
      {"relative path kept relative", {"docs/a b"}, "docs/a%20b\r\n"},
      {"long path", {"/" + std::string(300, 'x')}, "file:///" + std::string(300, 'x') + "\r\n"},
      {"empty list", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cf::UriList(c.paths), c.uriList);
    EXPECT_EQ(cf::PathsFromUriList(c.uriList), c.paths);
    EXPECT_EQ(cf::PathsFromGnomeCopiedFiles(cf::GnomeCopiedFiles(c.paths, 1)), c.paths);
  }
}

TEST(ClipboardFormatTest, ForeignListsKeepOnlyLocalFiles) {
  const std::string list =
      "# comment\r\nfile:///a\r\nfile://localhost/b%00tail\r\nfile://elsewhere/c\r\nhttp://site/d\r\n\r\nfile:///e";
  EXPECT_EQ(cf::PathsFromUriList(list), (Paths{"/a", "/b", "/e"}));
}

TEST(ClipboardFormatTest, DropEffectsTravelAsCopyOrCutAndAsFourBytes) {
  const struct {
    int32_t effect;
    const char* firstLine;
  } cases[] = {{1, "copy"}, {2, "cut"}, {4, "copy"}, {3, "cut"}};
  for (const auto& c : cases) {
    const std::string gnome = cf::GnomeCopiedFiles({"/a"}, c.effect);
    EXPECT_EQ(gnome, std::string(c.firstLine) + "\nfile:///a");
    EXPECT_EQ(cf::EffectFromBytes(cf::EffectBytes(c.effect)), c.effect);
  }
  EXPECT_EQ(cf::EffectBytes(2), std::string("\x02\0\0\0", 4));
  EXPECT_EQ(cf::EffectFromGnomeCopiedFiles("cut\r\nfile:///a"), 2);
  EXPECT_EQ(cf::EffectFromGnomeCopiedFiles("link\nfile:///a"), std::nullopt);
}

using testsupport::CommandOutput;

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KORM_USE_TEST_DISPLAY();
    ASSERT_NE(korm::InstallDesktop(), nullptr);
    ASSERT_FALSE(CommandOutput("sh -c 'command -v xclip'").empty()) << "xclip missing: run scripts/setup.sh";
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
  }
  Window Owner() { return XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False)); }
  // xclip takes the clipboard from its own background process: wait until it did.
  void OfferWithXclip(const std::string& target, const std::string& data) {
    const Window before = Owner();
    FILE* p = ::popen(("xclip -selection clipboard -t '" + target + "' -i").c_str(), "w");
    ASSERT_NE(p, nullptr);
    std::fwrite(data.data(), 1, data.size(), p);
    ::pclose(p);
    for (int i = 0; i < 500 && (Owner() == before || Owner() == None); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(Owner(), before) << "xclip did not take the clipboard";
  }
  static std::string XclipRead(const std::string& target) {
    return CommandOutput("timeout 20 xclip -selection clipboard -o -t '" + target + "'");
  }

  Display* display = nullptr;
  korm::clsCommonMain ctx;
};

TEST_F(ClipboardTest, CopiedFilesAreReadByAnotherProgram) {
  const struct {
    int32_t effect;
    const char* gnome;  // nullptr: not offered
  } cases[] = {{0, nullptr}, {1, "copy"}, {2, "cut"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.effect);
    ASSERT_TRUE(ctx.clipCopyFiles({"/tmp/report 1.pdf", "/srv/专利"}, c.effect));
    EXPECT_EQ(XclipRead("text/uri-list"), "file:///tmp/report%201.pdf\r\nfile:///srv/%E4%B8%93%E5%88%A9\r\n");
    const std::string targets = XclipRead("TARGETS");
    EXPECT_NE(targets.find("text/uri-list"), std::string::npos) << targets;
    if (c.gnome) {
      EXPECT_EQ(XclipRead("x-special/gnome-copied-files"),
                std::string(c.gnome) + "\nfile:///tmp/report%201.pdf\nfile:///srv/%E4%B8%93%E5%88%A9");
      EXPECT_EQ(XclipRead("Preferred DropEffect"), cf::EffectBytes(c.effect));
    } else {
      EXPECT_EQ(targets.find("gnome-copied-files"), std::string::npos) << targets;
      EXPECT_EQ(targets.find("Preferred DropEffect"), std::string::npos) << targets;
    }
  }
}

TEST_F(ClipboardTest, OwnCopyPastesBackWithItsEffect) {
  const struct {
    int32_t effect;
    int32_t pasted;  // what dropEffect holds afterwards, starting from -1
  } cases[] = {{0, -1}, {1, 1}, {2, 2}, {5, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.effect);
    ASSERT_TRUE(ctx.clipCopyFiles({"/a/" + std::string(300, 'n'), "/b c"}, c.effect));
    Paths files{"old"};
    int32_t effect = -1;
    EXPECT_EQ(ctx.clipPasteFiles(files, effect), 2);
    EXPECT_EQ(files, (Paths{"/a/" + std::string(300, 'n'), "/b c"}));
    EXPECT_EQ(effect, c.pasted);
  }
}

TEST_F(ClipboardTest, TextIsReadByAnotherProgramAndEmptyTextEmpties) {
  EXPECT_TRUE(ctx.ClipboardSetText("专利 text\nline 2"));
  EXPECT_EQ(XclipRead("UTF8_STRING"), "专利 text\nline 2");
  Paths files{"keep"};
  int32_t effect = 7;
  EXPECT_EQ(ctx.clipPasteFiles(files, effect), 0);  // text only: no file list
  EXPECT_EQ(files, Paths{"keep"});
  EXPECT_EQ(effect, 7);

  EXPECT_FALSE(ctx.ClipboardSetText(""));
  EXPECT_EQ(Owner(), static_cast<Window>(None));
  EXPECT_EQ(ctx.clipPasteFiles(files, effect), 0);
}

TEST_F(ClipboardTest, FilesOfferedByAnotherProgramArePasted) {
  const struct {
    const char* name;
    const char* target;
    std::string data;
    Paths files;
    int32_t effect;  // starting from -1
  } cases[] = {
      {"uri list", "text/uri-list", "# copied\r\nfile:///x/a%20b\r\nfile:///y\r\n", {"/x/a b", "/y"}, -1},
      {"gnome cut", "x-special/gnome-copied-files", "cut\nfile:///z\nfile:///w", {"/z", "/w"}, 2},
      {"gnome copy", "x-special/gnome-copied-files", "copy\nfile:///z", {"/z"}, 1},
      {"empty list", "text/uri-list", "", {}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OfferWithXclip(c.target, c.data);
    Paths files{"old"};
    int32_t effect = -1;
    EXPECT_EQ(ctx.clipPasteFiles(files, effect), static_cast<int32_t>(c.files.size()));
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(effect, c.effect);
  }
  // Taking the clipboard back ends the last xclip.
  EXPECT_TRUE(ctx.ClipboardSetText("done"));
}

// Several megabytes exceed what the server takes in one request: they go in
// pieces both ways, to and from another program and between our own sides.
TEST_F(ClipboardTest, LargeOffersTravelInPieces) {
  std::string text;
  for (int line = 0; text.size() < 5 * 1024 * 1024; ++line) text += "专利 line " + std::to_string(line) + "\n";
  ASSERT_TRUE(ctx.ClipboardSetText(text));
  const std::string read = XclipRead("UTF8_STRING");
  EXPECT_EQ(read.size(), text.size());
  EXPECT_TRUE(read == text);
  // A requestor of its own sees the announcement of the pieces (and then
  // goes away without taking them).
  const Window requestor = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom property = XInternAtom(display, "KORM_PIECES", False);
  XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False), XInternAtom(display, "UTF8_STRING", False),
                    property, requestor, CurrentTime);
  XEvent notify{};
  for (int i = 0; i < 500 && !XCheckTypedWindowEvent(display, requestor, SelectionNotify, &notify); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(notify.xselection.property, property);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display, requestor, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data);
  EXPECT_EQ(type, XInternAtom(display, "INCR", False));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(*reinterpret_cast<const long*>(data), static_cast<long>(text.size()));
  XFree(data);
  XDestroyWindow(display, requestor);
  XSync(display, False);

  Paths paths;
  std::string uriList;
  for (int i = 0; uriList.size() < 3 * 1024 * 1024; ++i) {
    paths.push_back("/data/case " + std::to_string(i) + ".pdf");
    uriList += "file:///data/case%20" + std::to_string(i) + ".pdf\r\n";
  }
  const struct {
    const char* name;
    bool offeredByXclip;
  } cases[] = {{"offered by another program", true}, {"our own copy", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.offeredByXclip) {
      OfferWithXclip("text/uri-list", uriList);
    } else {
      ASSERT_TRUE(ctx.clipCopyFiles(paths, 2));
    }
    Paths files;
    int32_t effect = -1;
    EXPECT_EQ(ctx.clipPasteFiles(files, effect), static_cast<int32_t>(paths.size()));
    EXPECT_TRUE(files == paths);
    EXPECT_EQ(effect, c.offeredByXclip ? -1 : 2);
  }
  EXPECT_TRUE(ctx.ClipboardSetText("done"));
}

}  // namespace
