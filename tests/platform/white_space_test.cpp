// A pasted line loses the white space of any script around it, and nothing
// else.

#include <gtest/gtest.h>

#include <string>

#include "platform/text/white_space.h"

namespace {

TEST(WhiteSpace, TrimmedOfEveryBlankAroundAndNothingInside) {
  const struct {
    const char* line;
    const char* trimmed;
  } cases[] = {
      {"KEY:SECRET", "KEY:SECRET"},
      {"  KEY:SECRET ", "KEY:SECRET"},
      {"\tKEY:SECRET\t", "KEY:SECRET"},
      {"\u00a0KEY:SECRET\u00a0", "KEY:SECRET"},
      {"\u3000KEY:SECRET\u3000", "KEY:SECRET"},
      {"\u2003\u202f\u2028KEY:SECRET\r\n\u0085", "KEY:SECRET"},
      {"KEY \u00a0\t: SECRET", "KEY \u00a0\t: SECRET"},
      // Not white space: a zero-width space, a control, a letter.
      {"\u200bKEY\u200b", "\u200bKEY\u200b"},
      {"\x01KEY", "\x01KEY"},
      {" \t\u00a0\u3000 ", ""},
      {"", ""},
      // Bytes that are not UTF-8 stay for the caller's refusal.
      {" \xfeKEY\xff ", "\xfeKEY\xff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(std::string(text::TrimWhiteSpace(c.line)), c.trimmed);
  }
}

}  // namespace
