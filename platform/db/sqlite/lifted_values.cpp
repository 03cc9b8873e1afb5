#include "platform/db/sqlite/lifted_values.h"

#include <cctype>
#include <charconv>
#include <cstdint>

namespace db::sqlite {
namespace {

bool IsWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

bool IsOperatorChar(char c) { return c == '=' || c == '<' || c == '>' || c == '!'; }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A word against a keyword in capitals, without a copy: most words differ in length.
bool Is(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (AsciiUpper(word[i]) != keyword[i]) return false;
  }
  return true;
}

std::string Upper(std::string_view word) {
  std::string upper(word);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

// What came last before a value: whether the value may become a parameter
// depends on it.
// Distinct is the word DISTINCT, after which FROM is part of IS [NOT]
// DISTINCT FROM and begins no clause.
enum class Last { Start, Operator, Open, Comma, Distinct, Other };

class Lifter {
 public:
  explicit Lifter(std::string_view sql) : sql_(sql) {}

  std::optional<LiftedStatement> Run() {
    SkipBlanks();
    const std::size_t start = pos_;
    while (pos_ < sql_.size() && IsWordChar(sql_[pos_])) ++pos_;
    const std::string verb = Upper(sql_.substr(start, pos_ - start));
    if (verb != "SELECT" && verb != "INSERT" && verb != "UPDATE" && verb != "DELETE" && verb != "REPLACE" &&
        verb != "WITH") {
      return std::nullopt;
    }
    insert_ = verb == "INSERT" || verb == "REPLACE";
    // SQLite reads a text only up to a NUL: bound whole, the value would mean more.
    if (sql_.find('\0') != std::string_view::npos) return std::nullopt;
    out_.text.assign(sql_.substr(0, pos_));
    if (verb == "SELECT") Hold(true);
    while (pos_ < sql_.size()) {
      if (!Step()) return std::nullopt;
    }
    if (out_.values.empty()) return std::nullopt;
    return std::move(out_);
  }

 private:
  // One token, copied or replaced; false when the text cannot be lifted.
  bool Step() {
    const char c = sql_[pos_];
    if (std::isspace(static_cast<unsigned char>(c))) {
      out_.text += c;
      ++pos_;
    } else if (c == '-' && Next() == '-') {
      CopyUntil("\n", 2);
    } else if (c == '/' && Next() == '*') {
      CopyUntil("*/", 2);
    } else if (c == '"' || c == '`') {
      if (!CopyQuoted(c)) return false;
      last_ = Last::Other;
    } else if (c == '[') {
      if (sql_.find(']', pos_) == std::string_view::npos) return false;
      CopyUntil("]", 1);
      last_ = Last::Other;
    } else if (c == '\'') {
      return String();
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      Number();
    } else if (IsWordChar(c)) {
      Word();
    } else if (IsOperatorChar(c)) {
      while (pos_ < sql_.size() && IsOperatorChar(sql_[pos_])) out_.text += sql_[pos_++];
      last_ = Last::Operator;
    } else if (c == '?' || c == ':' || c == '@') {
      return false;  // the text has parameters of its own
    } else if (c == ';') {
      ++pos_;
      SkipBlanks();
      return pos_ >= sql_.size();  // a second statement is run as it stands
    } else {
      if (c == '(') {
        if (depth_ + 1 >= kMaxDepth) return false;  // deeper than the levels kept: run as text
        ++depth_;
      }
      if (c == ')' && depth_ > 0) {
        Hold(false);
        --depth_;
      }
      last_ = c == '(' ? Last::Open : c == ',' ? Last::Comma : Last::Other;
      out_.text += c;
      ++pos_;
    }
    return true;
  }

  // Never where the text itself is a result: the names of a result's
  // columns are the texts of their expressions, and ORDER BY and GROUP BY
  // read a whole number as a column's position. Values of a VALUES list
  // only in the tuple itself, not inside a subquery or a call in it.
  bool Liftable() const {
    if (held_ != 0) return false;
    return last_ == Last::Operator ||
           (inValues_ && depth_ == valuesDepth_ + 1 && (last_ == Last::Open || last_ == Last::Comma));
  }

  // False for a string without its closing quote: SQLite rejects it.
  bool String() {
    // X'..' is a blob, written against a word.
    const bool glued = pos_ > 0 && IsWordChar(sql_[pos_ - 1]);
    const std::size_t start = pos_;
    std::string value;
    ++pos_;
    while (pos_ < sql_.size()) {
      if (sql_[pos_] == '\'') {
        if (Next() != '\'') break;
        ++pos_;
      }
      value += sql_[pos_++];
    }
    if (pos_ >= sql_.size()) return false;
    ++pos_;  // the closing quote
    if (!glued && Liftable()) {
      out_.text += '?';
      out_.values.emplace_back(std::move(value));
    } else {
      out_.text.append(sql_.substr(start, pos_ - start));
    }
    last_ = Last::Other;
    return true;
  }

  void Number() {
    const std::size_t start = pos_;
    while (pos_ < sql_.size() && std::isdigit(static_cast<unsigned char>(sql_[pos_]))) ++pos_;
    // 1.5, 1e3, 0x1F and 12abc stay as they are written.
    const bool whole = pos_ >= sql_.size() || (!IsWordChar(sql_[pos_]) && sql_[pos_] != '.');
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(sql_.data() + start, sql_.data() + pos_, value);
    if (whole && ec == std::errc() && end == sql_.data() + pos_ && Liftable()) {
      out_.text += '?';
      out_.values.emplace_back(value);
    } else {
      while (pos_ < sql_.size() && (IsWordChar(sql_[pos_]) || sql_[pos_] == '.')) ++pos_;
      out_.text.append(sql_.substr(start, pos_ - start));
    }
    last_ = Last::Other;
  }

  void Word() {
    const std::size_t start = pos_;
    while (pos_ < sql_.size() && IsWordChar(sql_[pos_])) ++pos_;
    const std::string_view word = sql_.substr(start, pos_ - start);
    out_.text.append(word);
    if (inValues_ && depth_ == valuesDepth_) inValues_ = false;  // ON CONFLICT, RETURNING, ...
    if (insert_ && Is(word, "VALUES") && !inValues_) {
      inValues_ = true;
      valuesDepth_ = depth_;
    }
    Clause(word, last_ == Last::Distinct);
    last_ = Is(word, "LIKE") ? Last::Operator : Is(word, "DISTINCT") ? Last::Distinct : Last::Other;
  }

  void Hold(bool held) {
    const uint64_t bit = uint64_t{1} << depth_;
    held_ = held ? held_ | bit : held_ & ~bit;
  }

  // Which part of a statement the words at this depth begin. WINDOW begins
  // none that holds values, and may name a column or an alias.
  void Clause(std::string_view word, bool afterDistinct) {
    if (Is(word, "SELECT") || Is(word, "ORDER") || Is(word, "GROUP")) {
      Hold(true);
    } else if (Is(word, "RETURNING")) {
      returning_ = true;  // the rest of the statement is its result
      Hold(true);
    } else if (!returning_ && ((Is(word, "FROM") && !afterDistinct) || Is(word, "WHERE") || Is(word, "HAVING") ||
                               Is(word, "LIMIT") || Is(word, "UNION") || Is(word, "INTERSECT") || Is(word, "EXCEPT") ||
                               Is(word, "VALUES") || Is(word, "SET"))) {
      Hold(false);
    }
  }

  // False when the quote is not closed.
  bool CopyQuoted(char quote) {
    out_.text += sql_[pos_++];
    while (pos_ < sql_.size()) {
      const char c = sql_[pos_++];
      out_.text += c;
      if (c == quote) {
        if (pos_ < sql_.size() && sql_[pos_] == quote) {
          out_.text += sql_[pos_++];
          continue;
        }
        return true;
      }
    }
    return false;
  }

  // Copies from an opening of openLength characters through its close.
  void CopyUntil(std::string_view close, std::size_t openLength) {
    const std::size_t found = sql_.find(close, pos_ + openLength);
    const std::size_t end = found == std::string_view::npos ? sql_.size() : found + close.size();
    out_.text.append(sql_.substr(pos_, end - pos_));
    pos_ = end;
  }

  void SkipBlanks() {
    while (pos_ < sql_.size() && std::isspace(static_cast<unsigned char>(sql_[pos_]))) ++pos_;
  }

  char Next() const { return pos_ + 1 < sql_.size() ? sql_[pos_ + 1] : '\0'; }

  std::string_view sql_;
  std::size_t pos_ = 0;
  LiftedStatement out_;
  Last last_ = Last::Start;
  int depth_ = 0;
  // A bit per open parenthesis (and the statement itself, bit 0): whether
  // its words stand in a result column list, an ORDER BY or GROUP BY, or
  // RETURNING.
  static constexpr int kMaxDepth = 64;
  uint64_t held_ = 0;
  bool insert_ = false;
  bool inValues_ = false;
  int valuesDepth_ = 0;
  bool returning_ = false;
};

}  // namespace

std::optional<LiftedStatement> LiftValues(std::string_view sql) { return Lifter(sql).Run(); }

}  // namespace db::sqlite
