#include "platform/text/white_space.h"

namespace text {

bool IsWhiteSpace(utf8proc_int32_t c) {
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return (c >= 0x09 && c <= 0x0D) || c == 0x85;
  }
}

std::string_view TrimWhiteSpace(std::string_view utf8) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
  std::size_t first = utf8.size();
  std::size_t end = 0;
  std::size_t at = 0;
  while (at < utf8.size()) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(utf8.size() - at), &c);
    // A byte that starts no character is kept as text.
    const std::size_t length = n > 0 ? static_cast<std::size_t>(n) : 1;
    if (n <= 0 || c < 0 || !IsWhiteSpace(c)) {
      if (first == utf8.size()) first = at;
      end = at + length;
    }
    at += length;
  }
  return first == utf8.size() ? std::string_view() : utf8.substr(first, end - first);
}

}  // namespace text
