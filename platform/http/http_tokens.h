#pragma once
// HTTP names and list members (field names, content codings) compare
// without regard to ASCII case and stand between optional blanks.

#include <algorithm>
#include <string_view>

namespace http {

inline bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Without the spaces and tabs around it.
inline std::string_view TrimSpaceTab(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  return v;
}

}  // namespace http
