#include "platform/text/number_fold.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace text {
namespace {

struct FreeBytes {
  void operator()(utf8proc_uint8_t* p) const { std::free(p); }
};

bool IsWhiteSpace(utf8proc_int32_t c) {
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      // The white space among the controls: tab, line breaks, NEL.
      return (c >= 0x09 && c <= 0x0D) || c == 0x85;
  }
}

// Calls f(code point, its UTF-8 bytes) for each character; false when the
// text is not UTF-8.
template <class F>
bool EachCharacter(std::string_view utf8, F&& f) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
  auto left = static_cast<utf8proc_ssize_t>(utf8.size());
  while (left > 0) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(bytes, left, &c);
    if (n <= 0 || c < 0) return false;
    f(c, std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n)));
    bytes += n;
    left -= n;
  }
  return true;
}

// The dashes a pasted number carries for its hyphens: hyphen, non-breaking
// hyphen, figure dash, en dash, em dash and minus sign.
bool IsDash(utf8proc_int32_t c) { return (c >= 0x2010 && c <= 0x2014) || c == 0x2212; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks and a comma that group the digits of one number ("7,654,321",
// "1 234 567") go.
std::string WithoutDigitGroups(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (!out.empty() && IsDigit(out.back()) && (text[i] == ' ' || text[i] == ',')) {
      std::size_t end = i;
      int commas = 0;
      while (end < text.size() && (text[end] == ' ' || text[end] == ',')) commas += text[end++] == ',' ? 1 : 0;
      if (commas <= 1 && end < text.size() && IsDigit(text[end])) {
        i = end;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// The slash of a US publication number, year and serial ("US2010/0123456").
std::string WithoutUsPublicationSlash(std::string text) {
  std::size_t at = 0;
  if (text.size() >= 2 && (text[0] == 'U' || text[0] == 'u') && (text[1] == 'S' || text[1] == 's')) {
    at = 2;
    if (at < text.size() && text[at] == ' ') ++at;
  }
  const auto digits = [&](std::size_t from, std::size_t count) {
    if (from + count > text.size()) return false;
    for (std::size_t i = from; i < from + count; ++i)
      if (!IsDigit(text[i])) return false;
    return from + count == text.size() || !IsDigit(text[from + count]);
  };
  if (digits(at, 4) && at + 4 < text.size() && text[at + 4] == '/' && digits(at + 5, 7)) text.erase(at + 4, 1);
  return text;
}

}  // namespace

std::string FoldNumber(std::string_view utf8) {
  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t size =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()), static_cast<utf8proc_ssize_t>(utf8.size()),
                   &mapped, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT));
  const std::unique_ptr<utf8proc_uint8_t, FreeBytes> owned(mapped);
  if (size < 0) return std::string(utf8);
  const std::string_view normal(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(size));
  std::string folded;
  bool blank = false;
  EachCharacter(normal, [&](utf8proc_int32_t c, std::string_view bytes) {
    if (utf8proc_category(c) == UTF8PROC_CATEGORY_CF) return;
    if (IsWhiteSpace(c)) {
      blank = !folded.empty();
      return;
    }
    if (blank) folded += ' ';
    blank = false;
    if (IsDash(c)) {
      folded += '-';
    } else {
      folded += bytes;
    }
  });
  return WithoutUsPublicationSlash(WithoutDigitGroups(folded));
}

std::optional<std::string> FirstNonNumberCharacter(std::string_view utf8, std::string_view punctuation) {
  std::optional<std::string> first;
  EachCharacter(utf8, [&](utf8proc_int32_t c, std::string_view bytes) {
    if (first) return;
    if (c < 0x80) {
      const auto a = static_cast<char>(c);
      const bool alnum = (a >= '0' && a <= '9') || (a >= 'A' && a <= 'Z') || (a >= 'a' && a <= 'z');
      if (!alnum && punctuation.find(a) == std::string_view::npos) first = std::string(bytes);
      return;
    }
    switch (utf8proc_category(c)) {
      case UTF8PROC_CATEGORY_LU:
      case UTF8PROC_CATEGORY_LL:
      case UTF8PROC_CATEGORY_LT:
      case UTF8PROC_CATEGORY_LM:
      case UTF8PROC_CATEGORY_LO:
      case UTF8PROC_CATEGORY_MN:
      case UTF8PROC_CATEGORY_MC:
      case UTF8PROC_CATEGORY_ND:
        return;
      default:
        first = std::string(bytes);
    }
  });
  return first;
}

std::size_t CharacterCount(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

}  // namespace text
