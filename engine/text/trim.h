#pragma once
// The runtime's Trim, which the engine and the site adapters use for every
// cell and field text: leading and trailing blanks (U+0020) only. Tabs, line
// breaks and no-break spaces stay.

#include <string>
#include <string_view>

namespace brivo {

inline std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// TrimBlanks as a text of its own.
inline std::string Trimmed(std::string_view text) { return std::string(TrimBlanks(text)); }

}  // namespace brivo
