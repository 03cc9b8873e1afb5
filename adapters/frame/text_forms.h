#pragma once
// Small text forms the site pages need: ASCII letters in lower case (labels
// and markers are compared so), and a number text without its blanks.

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace brivo::adapters {

inline std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Every blank (U+0020) taken out.
inline std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c != ' ') out += c;
  return out;
}

}  // namespace brivo::adapters
