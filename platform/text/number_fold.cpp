#include "platform/text/number_fold.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "platform/text/white_space.h"

namespace text {
namespace {

struct FreeBytes {
  void operator()(utf8proc_uint8_t* p) const { std::free(p); }
};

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

// The separator at i that may stand between a number's groups of three
// digits ("7,654,321", "7.654.321", "7 654 321", "7, 654, 321"): its
// length, 0 for none.
std::size_t GroupSeparator(std::string_view text, std::size_t i) {
  if (text.substr(i).starts_with(", ")) return 2;
  return i < text.size() && (text[i] == ',' || text[i] == '.' || text[i] == ' ') ? 1 : 0;
}

// Three digits at i, and no digit after them.
bool GroupAt(std::string_view text, std::size_t i) {
  if (i + 3 > text.size()) return false;
  for (std::size_t k = i; k < i + 3; ++k)
    if (!IsDigit(text[k])) return false;
  return i + 3 == text.size() || !IsDigit(text[i + 3]);
}

}  // namespace

// The separators inside one number's digit groups go: one to three digits,
// then groups of exactly three, each after the same separator. Any other
// run of digits and separators ("7654321, 7654322", "1,2345") stays as it
// is, for the number's grammar to refuse.
std::string WithoutDigitGroups(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!IsDigit(text[i]) || (i > 0 && IsDigit(text[i - 1]))) {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && IsDigit(text[end])) ++end;
    const std::size_t separator = GroupSeparator(text, end);
    const std::string_view joiner = text.substr(end, separator);
    const auto joinedDigitsAt = [&](std::size_t at) {
      return separator > 0 && text.substr(at).starts_with(joiner) && at + separator < text.size() &&
             IsDigit(text[at + separator]);
    };
    std::string digits(text.substr(i, end - i));
    std::size_t at = end;
    if (end - i <= 3) {
      while (joinedDigitsAt(at) && GroupAt(text, at + separator)) {
        digits += text.substr(at + separator, 3);
        at += separator + 3;
      }
    }
    // A group cut short or run on ("1,234,5678", "76,54,321"): the whole
    // run stays as it is, none of its parts taken for a number's groups.
    if (at == end || joinedDigitsAt(at)) {
      while (joinedDigitsAt(at)) {
        at += separator;
        while (at < text.size() && IsDigit(text[at])) ++at;
      }
      out += text.substr(i, at - i);
    } else {
      out += digits;
    }
    i = at;
  }
  return out;
}

namespace {

// The characters folded; nullopt for text that is not UTF-8.
std::optional<std::string> Folded(std::string_view utf8) {
  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t size =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()), static_cast<utf8proc_ssize_t>(utf8.size()),
                   &mapped, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT));
  const std::unique_ptr<utf8proc_uint8_t, FreeBytes> owned(mapped);
  if (size < 0) return std::nullopt;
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
  return folded;
}

}  // namespace

std::string FoldCharacters(std::string_view utf8) { return Folded(utf8).value_or(std::string(utf8)); }

std::string FoldNumber(std::string_view utf8) {
  const std::optional<std::string> folded = Folded(utf8);
  return folded ? WithoutDigitGroups(*folded) : std::string(utf8);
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
