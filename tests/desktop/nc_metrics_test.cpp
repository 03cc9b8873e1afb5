#include "common/desktop/nc_metrics.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/desktop/test_display.h"

// Xlib last: its macros (None, Bool) clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using korm::cNCMetrics;
using korm::LogFont;
using korm::MetricsSource;
using korm::NonClientMetrics;

img::Bitmap Surface(double dpi) {
  img::Bitmap b = img::Bitmap::Create(1, 1, 3);
  b.dpiY = dpi;
  return b;
}

// A source that hands out one record as the message font.
MetricsSource OneFont(LogFont font, bool metricsOk = true, bool iconOk = true) {
  return MetricsSource{[=](NonClientMetrics& m) {
                         m.iMenuHeight = 20;
                         m.lfMessageFont = font;
                         return metricsOk;
                       },
                       [=](LogFont& f) {
                         f = font;
                         return iconOk;
                       }};
}

// The file fontconfig resolves a family to, when the family is installed.
std::string InstalledFileOf(const std::string& family) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  FcChar8* matched = nullptr;
  FcChar8* path = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch &&
      family == reinterpret_cast<const char*>(matched) && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    file = reinterpret_cast<const char*>(path);
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

// An XSETTINGS property as a settings manager publishes it, in either byte order.
struct Setting {
  std::string name;
  std::optional<int32_t> integer;
  std::string text;
};
std::vector<uint8_t> XSettingsProperty(const std::vector<Setting>& settings, bool bigEndian = false) {
  std::vector<uint8_t> out{static_cast<uint8_t>(bigEndian ? 1 : 0), 0, 0, 0};
  const auto number = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> 8 * (bigEndian ? n - 1 - i : i)));
  };
  const auto text = [&](const std::string& t) {
    out.insert(out.end(), t.begin(), t.end());
    while (out.size() % 4) out.push_back(0);
  };
  number(7, 4);  // serial
  number(static_cast<uint32_t>(settings.size()), 4);
  for (const Setting& s : settings) {
    out.push_back(s.integer ? 0 : 1);
    out.push_back(0);
    number(static_cast<uint32_t>(s.name.size()), 2);
    text(s.name);
    number(0, 4);  // last change
    if (s.integer) {
      number(static_cast<uint32_t>(*s.integer), 4);
    } else {
      number(static_cast<uint32_t>(s.text.size()), 4);
      text(s.text);
    }
  }
  return out;
}

MetricsSource Settings(korm::DesktopSettings settings) {
  return korm::DesktopMetricsSource([settings] { return settings; });
}

TEST(NCMetrics, DesktopSettingsScaleTheDefaults) {
  const auto dpi = [](int32_t v) { return Setting{"Xft/DPI", v * 1024, ""}; };
  const auto fontName = [](const char* v) { return Setting{"Gtk/FontName", std::nullopt, v}; };
  struct Case {
    const char* name;
    korm::DesktopSettings settings;
    int32_t border, scroll, caption, smCaptionHeight;
    const char* face;
    int32_t height;     // of every font
    bool italic;
    int32_t weight;     // of the fonts other than the caption's
  } cases[] = {
      {"nothing declared", {"", {}, "Fc Sans", std::nullopt}, 1, 17, 18, 15, "Fc Sans", -12, false, 400},
      {"Xft.dpi", {"Xft.dpi:\t144\n", {}, "Fc Sans", std::nullopt}, 2, 26, 27, 23, "Fc Sans", -18, false, 400},
      {"Xft.dpi by wildcard", {"*dpi: 192\n", {}, "Fc Sans", std::nullopt}, 2, 34, 36, 30, "Fc Sans", -24, false, 400},
      {"Xft.dpi not a number", {"Xft.dpi: big\n", {}, "Fc Sans", std::nullopt}, 1, 17, 18, 15, "Fc Sans", -12, false, 400},
      {"Xft.dpi absurd", {"Xft.dpi: 100000\n", {}, "Fc Sans", std::nullopt}, 1, 17, 18, 15, "Fc Sans", -12, false, 400},
      {"fontconfig size", {"", {}, "Fc Sans", 12.0}, 1, 17, 18, 15, "Fc Sans", -16, false, 400},
      {"settings manager before the resource",
       {"Xft.dpi: 96\n", XSettingsProperty({dpi(144), fontName("Cantarell 10")}), "Fc Sans", 12.0},
       2, 26, 27, 23, "Cantarell", -20, false, 400},
      {"big-endian manager, styled font",
       {"", XSettingsProperty({fontName("DejaVu Sans Condensed Bold Italic 9"), dpi(120)}, true), "Fc Sans", std::nullopt},
       1, 21, 23, 19, "DejaVu Sans Condensed", -15, true, 700},
      {"manager without a size keeps fontconfig's face and size",
       {"Xft.dpi: 144\n", XSettingsProperty({dpi(-1), Setting{"Net/ThemeName", std::nullopt, "Adwaita"}}), "Fc Sans", 8.0},
       2, 26, 27, 23, "Fc Sans", -16, false, 400},
      {"malformed manager property is ignored",
       {"Xft.dpi: 144\n", {0, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0}, "Fc Sans", std::nullopt},
       2, 26, 27, 23, "Fc Sans", -18, false, 400},
      // A size no font has: as if the manager named no font.
      {"font size beyond any pixel height", {"", XSettingsProperty({fontName("Sans 1e12")}), "Fc Sans", 12.0},
       1, 17, 18, 15, "Fc Sans", -16, false, 400},
      {"font size out of range of a number", {"", XSettingsProperty({fontName("Sans 1e999")}), "Fc Sans", 12.0},
       1, 17, 18, 15, "Fc Sans", -16, false, 400},
      {"font size just too big", {"", XSettingsProperty({fontName("Sans 1000.5")}), "Fc Sans", std::nullopt},
       1, 17, 18, 15, "Fc Sans", -12, false, 400},
      {"font size zero", {"", XSettingsProperty({fontName("Sans 0")}), "Fc Sans", 12.0},
       1, 17, 18, 15, "Fc Sans", -16, false, 400},
      {"font size negative", {"", XSettingsProperty({fontName("Sans Bold -3")}), "Fc Sans", 12.0},
       1, 17, 18, 15, "Fc Sans", -16, false, 400},
      {"font size not a number", {"", XSettingsProperty({fontName("Sans nan")}), "Fc Sans", 12.0},
       1, 17, 18, 15, "Fc Sans", -16, false, 400},
      {"largest font size kept", {"", XSettingsProperty({fontName("Sans 1000")}), "Fc Sans", 12.0},
       1, 17, 18, 15, "Sans", -1333, false, 400},
      {"fontconfig size absurd", {"", {}, "Fc Sans", 1e12}, 1, 17, 18, 15, "Fc Sans", -12, false, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cNCMetrics m(Settings(c.settings));
    ASSERT_TRUE(m.GetMetrics());
    EXPECT_EQ(m.BorderWidth(), c.border);
    EXPECT_EQ(m.ScrollWidth(), c.scroll);
    EXPECT_EQ(m.ScrollHeight(), c.scroll);
    EXPECT_EQ(m.CaptionHeight(), c.caption);
    EXPECT_EQ(m.MenuHeight(), c.caption);
    EXPECT_EQ(m.SMCaptionHeight(), c.smCaptionHeight);
    for (int32_t kind = korm::IconFont; kind <= korm::MessageFont; ++kind) {
      SCOPED_TRACE(kind);
      // A context of 96 pixels per inch: the size in points at that resolution.
      auto font = m.Font(Surface(96), kind);
      ASSERT_TRUE(font);
      EXPECT_EQ(font->Name, c.face);
      EXPECT_DOUBLE_EQ(font->Size, -c.height * 72.0 / 96);
      EXPECT_EQ(font->Italic, c.italic);
      EXPECT_EQ(font->Bold, kind == korm::CaptionFont || c.weight > 400);
    }
  }
  cNCMetrics none(Settings({"Xft.dpi: 144\n", {}, "", std::nullopt}));
  EXPECT_FALSE(none.GetMetrics());
  EXPECT_EQ(none.ScrollWidth(), 0);
}

TEST(NCMetrics, FontNamesAndSettingsProperties) {
  const struct {
    const char* name;
    const char* family;
    std::optional<double> points;
    int32_t weight;
    bool italic;
  } cases[] = {
      {"Cantarell 11", "Cantarell", 11, 400, false},
      {"Noto Sans, Semi-Bold 10.5", "Noto Sans", 10.5, 600, false},
      {"Sans Light Oblique", "Sans", std::nullopt, 300, true},
      {"Bold 12", "", 12, 700, false},
      {"", "", std::nullopt, 400, false},
      {"Sans 1e12", "", std::nullopt, 400, false},
      {"Sans Bold 0", "", std::nullopt, 400, false},
      {"Sans -9", "", std::nullopt, 400, false},
      {"Sans inf", "", std::nullopt, 400, false},
      {"Sans 12pt", "Sans 12pt", std::nullopt, 400, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const korm::FontDescription font = korm::ParseFontName(c.name);
    EXPECT_EQ(font.family, c.family);
    EXPECT_EQ(font.points, c.points);
    EXPECT_EQ(font.weight, c.weight);
    EXPECT_EQ(font.italic, c.italic);
  }
  for (bool bigEndian : {false, true}) {
    std::vector<uint8_t> property = XSettingsProperty({{"Xft/DPI", 98304, ""}, {"Gtk/FontName", std::nullopt, "A 9"}}, bigEndian);
    const auto settings = korm::ParseXSettings(property);
    ASSERT_TRUE(settings);
    ASSERT_EQ(settings->size(), 2u);
    EXPECT_EQ((*settings)[0].integer, 98304);
    EXPECT_EQ((*settings)[1].text, "A 9");
    for (std::size_t cut = 0; cut < property.size(); ++cut) {
      EXPECT_FALSE(korm::ParseXSettings({property.begin(), property.begin() + static_cast<std::ptrdiff_t>(cut)})) << cut;
    }
    property[0] = 7;  // no such byte order
    EXPECT_FALSE(korm::ParseXSettings(property));
  }
}

// The desktop as the test X server declares it: the resource database of the
// root window, then a settings manager that owns the screen's selection.
TEST(NCMetrics, DesktopOfTheXServerIsRead) {
  KORM_USE_TEST_DISPLAY();
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Window root = DefaultRootWindow(d);
  const auto setProperty = [&](Window w, const char* name, const std::vector<uint8_t>& bytes) {
    const Atom atom = XInternAtom(d, name, False);
    XChangeProperty(d, w, atom, atom == XInternAtom(d, "RESOURCE_MANAGER", False) ? XA_STRING : atom, 8,
                    PropModeReplace, bytes.data(), static_cast<int>(bytes.size()));
    XSync(d, False);
  };
  const std::string resources = "Xft.dpi:\t144\n";
  setProperty(root, "RESOURCE_MANAGER", {resources.begin(), resources.end()});
  cNCMetrics fromResource;
  ASSERT_TRUE(fromResource.GetMetrics());
  EXPECT_EQ(fromResource.ScrollWidth(), 26);
  EXPECT_FALSE(InstalledFileOf(fromResource.Font(Surface(96), korm::MessageFont)->Name).empty());

  const Window manager = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  setProperty(manager, "_XSETTINGS_SETTINGS", XSettingsProperty({{"Xft/DPI", 192 * 1024, ""}}));
  const Atom selection = XInternAtom(d, ("_XSETTINGS_S" + std::to_string(DefaultScreen(d))).c_str(), False);
  XSetSelectionOwner(d, selection, manager, CurrentTime);
  XSync(d, False);
  cNCMetrics fromManager;
  ASSERT_TRUE(fromManager.GetMetrics());
  EXPECT_EQ(fromManager.ScrollWidth(), 34);

  XDestroyWindow(d, manager);
  XDeleteProperty(d, root, XInternAtom(d, "RESOURCE_MANAGER", False));
  XCloseDisplay(d);
}

TEST(NCMetrics, FontFromRecord) {
  struct Case {
    const char* name;
    LogFont record;
    double dpi;
    double size;
    bool bold;
  } cases[] = {
      {"character height", {-16, 400, 0, 0, 0, 0, "Face"}, 96, 12, false},
      {"cell height", {16, 401, 0, 0, 0, 0, "Face"}, 96, 16, true},
      {"other resolution", {-25, 700, 0, 0, 0, 0, "Face"}, 150, 12, true},
      {"no resolution counts as 96", {-16, 0, 0, 0, 0, 0, "Face"}, 0, 12, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cNCMetrics m(OneFont(c.record));
    ASSERT_TRUE(m.GetMetrics());
    auto font = m.Font(Surface(c.dpi), korm::MessageFont);
    ASSERT_TRUE(font);
    EXPECT_DOUBLE_EQ(font->Size, c.size);
    EXPECT_EQ(font->Bold, c.bold);
    EXPECT_EQ(font->GetProperty("name"), com::Variant("Face"));
  }
}

TEST(NCMetrics, FlagsCharsetAndKinds) {
  cNCMetrics m(OneFont({-12, 400, 1, 0, 2, 134, "F"}));
  ASSERT_TRUE(m.GetMetrics());
  auto font = m.Font(Surface(96), korm::IconFont);
  EXPECT_TRUE(font->Italic);
  EXPECT_FALSE(font->Underline);
  EXPECT_TRUE(font->Strikethrough);
  EXPECT_EQ(font->Charset, 134);
  EXPECT_NE(m.Font(Surface(96), korm::IconFont), font);  // a new object each call
  EXPECT_FALSE(m.Font(Surface(96), 0));
  EXPECT_FALSE(m.Font(Surface(96), 7));
}

TEST(NCMetrics, FailedReadsReportFalse) {
  struct Case {
    bool metricsOk, iconOk, result;
    int32_t menuHeight;
    const char* iconFace;
  } cases[] = {{true, true, true, 20, "F"}, {true, false, false, 20, "F"}, {false, true, false, 20, ""}};
  for (const auto& c : cases) {
    cNCMetrics m(OneFont({-12, 400, 0, 0, 0, 0, "F"}, c.metricsOk, c.iconOk));
    EXPECT_EQ(m.GetMetrics(), c.result);
    EXPECT_EQ(m.MenuHeight(), c.menuHeight);
    EXPECT_EQ(m.Font(Surface(96), korm::IconFont)->Name, c.iconFace);
  }
}

}  // namespace
