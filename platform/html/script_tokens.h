#pragma once
// The tokens of a page script, as the script globals reader needs them:
// names, numbers, strings (escapes resolved), punctuators and the line ends
// between tokens. Regular-expression and template literals are single
// tokens. Comments, including the HTML comment marks "<!--" and a "-->" that
// opens a line, are passed over. Internal.

#include <string>
#include <string_view>
#include <vector>

namespace html::detail {

struct ScriptToken {
  enum class Type { kName, kNumber, kString, kPunct, kRegex, kTemplate };
  Type type = Type::kPunct;
  std::string_view text;     // as written
  std::string value;         // kString: the text it reads (escapes resolved)
  bool valid = true;         // kString: closed on its line
  bool line_before = false;  // a line end stands between this and the token before

  bool Is(std::string_view punct) const { return type == Type::kPunct && text == punct; }
  bool IsName(std::string_view name) const { return type == Type::kName && text == name; }
};

std::vector<ScriptToken> TokenizeScript(std::string_view script);

}  // namespace html::detail
