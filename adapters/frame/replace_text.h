#pragma once
// VB's Replace with the binary comparison: every occurrence, left to right,
// the replaced text never searched again.

#include <string>
#include <string_view>

namespace brivo::adapters {

inline std::string ReplaceText(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
  return text;
}

}  // namespace brivo::adapters
