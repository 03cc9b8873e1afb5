#include "common/desktop/nc_metrics.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <filesystem>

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

TEST(NCMetrics, DesktopValuesPresentAndFontsResolvable) {
  cNCMetrics m;
  EXPECT_EQ(m.BorderWidth(), 0);
  EXPECT_EQ(m.CaptionHeight(), 0);
  ASSERT_TRUE(m.GetMetrics());
  for (int32_t size : {m.BorderWidth(), m.ScrollWidth(), m.ScrollHeight(), m.CaptionWIdth(), m.CaptionHeight(),
                       m.SMCaptionWIdth(), m.SMCaptionHeight(), m.MenuWidth(), m.MenuHeight()}) {
    EXPECT_GT(size, 0);
  }
  for (int32_t kind = korm::IconFont; kind <= korm::MessageFont; ++kind) {
    SCOPED_TRACE(kind);
    auto font = m.Font(Surface(96), kind);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->Size, 9);
    EXPECT_EQ(font->Bold, kind == korm::CaptionFont);
    const std::string file = InstalledFileOf(font->Name);
    EXPECT_FALSE(file.empty()) << font->Name;
    EXPECT_TRUE(std::filesystem::exists(file));
  }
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
