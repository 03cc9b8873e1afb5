#pragma once
// Reads a patent number's parts left to right from its upper-case text; the
// offices' grammars share it.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivo::numbers {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
inline bool AllZeros(std::string_view digits) { return digits.find_first_not_of('0') == std::string_view::npos; }
// digits without the zeros before the first other digit ("0" stays "0").
inline std::string_view Significant(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? digits.substr(digits.empty() ? 0 : digits.size() - 1) : digits.substr(first);
}
// digits with zeros before them to width places.
inline std::string Padded(std::string_view digits, std::size_t width) {
  return std::string(width > digits.size() ? width - digits.size() : 0, '0') + std::string(digits);
}

// What a patent key ends with where the kind code that would tell its
// number's documents apart was left out: any of them.
inline constexpr std::string_view kAnyDocument = "/*";

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ == text_.size(); }
  char Next() const { return AtEnd() ? '\0' : text_[at_]; }
  char After() const { return at_ + 1 < text_.size() ? text_[at_ + 1] : '\0'; }
  std::string_view Rest() const { return text_.substr(at_); }
  std::size_t At() const { return at_; }
  void Back(std::size_t at) { at_ = at; }
  bool Take(std::string_view word) {
    if (!Rest().starts_with(word)) return false;
    at_ += word.size();
    return true;
  }
  bool TakeOneOf(std::string_view chars) {
    if (AtEnd() || chars.find(text_[at_]) == std::string_view::npos) return false;
    ++at_;
    return true;
  }
  std::string_view Digits() {
    const std::size_t from = at_;
    while (!AtEnd() && IsDigit(text_[at_])) ++at_;
    return text_.substr(from, at_ - from);
  }
  // One separator of chars, taken only when a digit follows it.
  bool TakeSeparatorBeforeDigit(std::string_view chars) {
    if (AtEnd() || chars.find(Next()) == std::string_view::npos || !IsDigit(After())) return false;
    ++at_;
    return true;
  }
  // An office prefix ("US", "AU") and the blank or hyphen after it, or the
  // dot of the service's docdb form ("EP.1234567.A1").
  bool TakePrefix(std::string_view prefix) {
    if (!Take(prefix)) return false;
    if (!TakeOneOf(" -")) TakeSeparatorBeforeDigit(".");
    return true;
  }
  // What stands after the number: nothing, or one of kinds after a blank,
  // hyphen or dot or right after the digits. The code taken, "" for none;
  // nullopt for anything else.
  std::optional<std::string> KindCode(std::initializer_list<std::string_view> kinds) {
    if (AtEnd()) return std::string();
    std::string_view rest = Rest();
    if (rest.size() > 1 && (rest[0] == ' ' || rest[0] == '-' || rest[0] == '.')) rest.remove_prefix(1);
    if (std::find(kinds.begin(), kinds.end(), rest) == kinds.end()) return std::nullopt;
    at_ = text_.size();
    return std::string(rest);
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// Digit runs split by single separators of seps (a blank, a hyphen): the runs.
inline std::vector<std::string_view> DigitGroups(Reader& r, std::string_view seps) {
  std::vector<std::string_view> groups;
  groups.push_back(r.Digits());
  while (r.TakeSeparatorBeforeDigit(seps)) groups.push_back(r.Digits());
  return groups;
}

inline bool SizesAre(const std::vector<std::string_view>& groups, std::initializer_list<std::size_t> sizes) {
  if (groups.size() != sizes.size()) return false;
  std::size_t i = 0;
  for (const std::size_t size : sizes) {
    if (groups[i++].size() != size) return false;
  }
  return true;
}

inline std::string Joined(const std::vector<std::string_view>& groups) {
  std::string joined;
  for (const auto g : groups) joined += g;
  return joined;
}

}  // namespace brivo::numbers
