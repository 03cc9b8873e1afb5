#include "platform/html/script_tokens.h"

#include <array>
#include <cstdint>
#include <optional>

#include "platform/text/utf16.h"

namespace html::detail {
namespace {

bool IsIdentStart(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool IsIdentPart(char c) noexcept { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
bool IsLineEnd(char c) noexcept { return c == '\n' || c == '\r'; }
bool IsSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || IsLineEnd(c); }

int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Longest first.
constexpr std::array<std::string_view, 28> kPunctuators = {
    ">>>=", "===", "!==", "<<=", ">>=", ">>>", "**=", "==", "!=", "<=", ">=", "&&", "||", "++",
    "--",   "+=",  "-=",  "*=",  "/=",  "%=",  "&=",  "|=", "^=", "<<", ">>", "=>", "**", "?.",
};

// Words after which a '/' starts a regular expression.
bool IsOperatorKeyword(std::string_view w) {
  return w == "return" || w == "typeof" || w == "case" || w == "in" || w == "new" || w == "delete" || w == "void" ||
         w == "throw" || w == "instanceof" || w == "else" || w == "do";
}

class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  std::vector<ScriptToken> Run() {
    std::vector<ScriptToken> out;
    while (true) {
      const bool line = SkipTrivia();
      if (i_ >= s_.size()) break;
      ScriptToken t = Next(out.empty() ? nullptr : &out.back());
      t.line_before = line;
      out.push_back(std::move(t));
    }
    return out;
  }

 private:
  bool At(std::string_view token) const { return s_.substr(i_, token.size()) == token; }

  bool OnlyBlanksBeforeOnLine() const {
    for (std::size_t k = i_; k > 0; --k) {
      const char c = s_[k - 1];
      if (IsLineEnd(c)) return true;
      if (!IsSpace(c)) return false;
    }
    return true;
  }

  // Blanks and comments; whether a line end was among them.
  bool SkipTrivia() {
    bool line = false;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (IsSpace(c)) {
        line = line || IsLineEnd(c);
        ++i_;
      } else if (At("//") || At("<!--") || (At("-->") && OnlyBlanksBeforeOnLine())) {
        while (i_ < s_.size() && !IsLineEnd(s_[i_])) ++i_;
      } else if (At("/*")) {
        const std::size_t end = s_.find("*/", i_ + 2);
        const std::size_t stop = end == std::string_view::npos ? s_.size() : end + 2;
        if (s_.substr(i_, stop - i_).find('\n') != std::string_view::npos) line = true;
        i_ = stop;
      } else {
        break;
      }
    }
    return line;
  }

  static bool RegexMayFollow(const ScriptToken* before) {
    if (before == nullptr) return true;
    switch (before->type) {
      case ScriptToken::Type::kName: return IsOperatorKeyword(before->text);
      case ScriptToken::Type::kPunct:
        return !(before->text == ")" || before->text == "]" || before->text == "}" || before->text == "++" ||
                 before->text == "--");
      default: return false;
    }
  }

  ScriptToken Next(const ScriptToken* before) {
    ScriptToken t;
    const std::size_t start = i_;
    const char c = s_[i_];
    if (IsIdentStart(c)) {
      while (i_ < s_.size() && IsIdentPart(s_[i_])) ++i_;
      t.type = ScriptToken::Type::kName;
    } else if (IsDigit(c) || (c == '.' && i_ + 1 < s_.size() && IsDigit(s_[i_ + 1]))) {
      while (i_ < s_.size() && (IsIdentPart(s_[i_]) || s_[i_] == '.' ||
                                ((s_[i_] == '-' || s_[i_] == '+') && (s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E') &&
                                 !(s_[start] == '0' && i_ > start + 1 && (s_[start + 1] == 'x' || s_[start + 1] == 'X'))))) {
        ++i_;
      }
      t.type = ScriptToken::Type::kNumber;
    } else if (c == '"' || c == '\'') {
      t.type = ScriptToken::Type::kString;
      String(t);
    } else if (c == '`') {
      t.type = ScriptToken::Type::kTemplate;
      ++i_;
      while (i_ < s_.size() && s_[i_] != '`') i_ += s_[i_] == '\\' ? 2 : 1;
      i_ = std::min(i_ + 1, s_.size());
    } else if (c == '/' && RegexMayFollow(before)) {
      t.type = ScriptToken::Type::kRegex;
      Regex();
    } else {
      t.type = ScriptToken::Type::kPunct;
      std::size_t length = 1;
      for (const std::string_view p : kPunctuators) {
        if (At(p)) {
          length = p.size();
          break;
        }
      }
      i_ += length;
    }
    t.text = s_.substr(start, i_ - start);
    return t;
  }

  void Regex() {
    ++i_;
    bool in_class = false;
    while (i_ < s_.size() && !IsLineEnd(s_[i_])) {
      const char c = s_[i_++];
      if (c == '\\') {
        ++i_;
      } else if (c == '[') {
        in_class = true;
      } else if (c == ']') {
        in_class = false;
      } else if (c == '/' && !in_class) {
        while (i_ < s_.size() && IsIdentPart(s_[i_])) ++i_;
        return;
      }
    }
    i_ = std::min(i_, s_.size());
  }

  std::optional<uint32_t> Hex(int digits) {
    if (s_.size() - i_ < static_cast<std::size_t>(digits)) return std::nullopt;
    uint32_t v = 0;
    for (int k = 0; k < digits; ++k) {
      const int h = HexValue(s_[i_ + static_cast<std::size_t>(k)]);
      if (h < 0) return std::nullopt;
      v = v * 16 + static_cast<uint32_t>(h);
    }
    i_ += static_cast<std::size_t>(digits);
    return v;
  }

  // \uXXXX, joining a surrogate pair written as two escapes.
  uint32_t Utf16Escape() {
    const std::optional<uint32_t> high = Hex(4);
    if (!high) return 0xFFFD;
    if (*high >= 0xD800 && *high <= 0xDBFF && At("\\u")) {
      const std::size_t save = i_;
      i_ += 2;
      const std::optional<uint32_t> low = Hex(4);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) return 0x10000 + ((*high - 0xD800) << 10) + (*low - 0xDC00);
      i_ = save;
    }
    return *high;
  }

  void String(ScriptToken& t) {
    const char quote = s_[i_++];
    std::string& text = t.value;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (IsLineEnd(c)) break;  // unterminated: the line ends it
      ++i_;
      if (c == quote) return;
      if (c != '\\') {
        text += c;
        continue;
      }
      if (i_ >= s_.size()) break;
      const char e = s_[i_++];
      switch (e) {
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'b': text += '\b'; break;
        case 'f': text += '\f'; break;
        case 'v': text += '\v'; break;
        case '0': text += '\0'; break;
        case 'x': text::AppendUtf8(text, Hex(2).value_or(0xFFFD)); break;
        case 'u': text::AppendUtf8(text, Utf16Escape()); break;
        case '\r':
          if (i_ < s_.size() && s_[i_] == '\n') ++i_;
          break;
        case '\n': break;  // line continuation
        default: text += e;
      }
    }
    t.valid = false;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

std::vector<ScriptToken> TokenizeScript(std::string_view script) { return Lexer(script).Run(); }

}  // namespace html::detail
