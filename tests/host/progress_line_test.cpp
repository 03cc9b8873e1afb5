// The progress line fits the terminal it is drawn on.

#include <gtest/gtest.h>

#include "host/progress_host.h"
#include "platform/text/utf16.h"

namespace {

// Columns on a terminal: the wide Chinese characters take two.
std::size_t Columns(const std::string& line) {
  std::size_t width = 0;
  for (const char16_t unit : text::ToUtf16(line)) width += unit >= 0x2E80 ? 2 : 1;
  return width;
}

TEST(ProgressLine, FitsTheTerminalWidth) {
  const std::string chinese = "{ID}: 正在下载基本信息和法律状态以及同族专利的全部文件内容请稍候";
  const struct {
    std::size_t columns;
    std::string status;
    std::size_t bar;  // '#' and '-' together
    bool withStatus;
  } cases[] = {
      {200, "{ID}: Finished", 30, true}, {80, "{ID}: Finished", 19, true}, {80, chinese, 19, true},
      {41, chinese, 10, true},          {20, "{ID}: Error", 10, false},    {0, "x", 10, false},
  };
  for (const auto& c : cases) {
    const std::string line = brivo::host::ProgressLine(3, 7, c.status, c.columns);
    SCOPED_TRACE(std::to_string(c.columns) + " columns: " + line);
    const std::size_t bar = line.find(']') - 1;
    EXPECT_EQ(bar, c.bar);
    EXPECT_EQ(line.find(" 3/7"), bar + 2);
    EXPECT_EQ(line.find("{ID}") != std::string::npos, c.withStatus);
    if (c.withStatus) {
      EXPECT_LT(Columns(line), c.columns);
    }
  }
  // A status that fits is shown whole; one that does not is cut in whole characters.
  EXPECT_NE(brivo::host::ProgressLine(1, 1, "{ID}: Finished", 80).find("{ID}: Finished"), std::string::npos);
  const std::string cut = brivo::host::ProgressLine(1, 1, chinese, 41);
  EXPECT_NE(cut.find("..."), std::string::npos) << cut;
  EXPECT_EQ(text::ToUtf8(text::ToUtf16(cut)), cut);
}

}  // namespace
