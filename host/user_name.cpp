#include "host/user_name.h"

#include <algorithm>

#include "host/host_texts.h"
#include "host/options.h"
#include "host/typed_text.h"
#include "platform/text/utf16.h"

namespace brivo::host {
namespace {

// White space and the characters a Unicode collation gives no weight: a
// server database compares a name of only these equal to the empty one.
bool ComparesAway(char32_t c) {
  constexpr struct {
    char32_t first, last;
  } kRanges[] = {
      {0x0020, 0x0020},   {0x00A0, 0x00A0},   {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},
      {0x115F, 0x1160},   {0x1680, 0x1680},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x2000, 0x200F},
      {0x2028, 0x202F},   {0x205F, 0x206F},   {0x3000, 0x3000},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},
      {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8},   {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0000, 0xE0FFF},
  };
  return std::any_of(std::begin(kRanges), std::end(kRanges),
                     [c](const auto& r) { return c >= r.first && c <= r.last; });
}

bool AllCompareAway(const std::string& user) {
  const std::u16string units = text::ToUtf16(user);
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    if (!ComparesAway(c)) return false;
  }
  return true;
}

}  // namespace

void CheckUserName(const std::string& user) {
  // The rule numbers follow: a name is stamped into every case the user
  // stores, and one stored changed would be another user's.
  CheckTypedOption("user", user);
  // The tables' collation ignores trailing blanks (under a Unicode
  // collation also U+3000, U+00A0 ..., and characters of no weight): a name
  // of only those is no name.
  if (AllCompareAway(user)) throw UsageError(HostText("Host_UserNameEmpty"));
  // Characters, not bytes: every byte that does not continue a UTF-8 sequence.
  const auto characters = static_cast<std::size_t>(
      std::count_if(user.begin(), user.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  if (characters > kUserNameLimit)
    throw UsageError(HostText("Host_UserNameTooLong", {std::to_string(characters), std::to_string(kUserNameLimit)}));
}

}  // namespace brivo::host
