#include "bll/text_rules.h"

#include <cctype>

#include "platform/text/utf16.h"

namespace brivo {

bool StartsWithCN(std::string_view text) {
  return text.size() >= 2 && (text[0] == 'C' || text[0] == 'c') && (text[1] == 'N' || text[1] == 'n');
}

bool StartsWithDigit(std::string_view text) {
  return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0]));
}

void RemoveLeadingCN(std::string& text) {
  if (StartsWithCN(text)) text.erase(0, 2);
}

void AddCNBeforeDigit(std::string& text) {
  if (StartsWithDigit(text)) text.insert(0, "CN");
}

void StripCheckDigit(std::string& text) {
  const std::size_t length = text::Utf16Length(text);
  if (length >= 2 && text::Mid(text, length - 2, 1) == ".") text = text::Left(text, length - 2);
}

std::optional<std::string> ChineseApplicationDigits(std::string_view number) {
  if (StartsWithCN(number)) number.remove_prefix(2);
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  std::size_t digits = 0;
  while (digits < number.size() && digit(number[digits])) ++digits;
  std::string_view check = number.substr(digits);
  // A run of 9 or 13 digits is the number with its check digit.
  if (check.empty() && (digits == 9 || digits == 13)) {
    --digits;
    check = number.substr(digits);
  }
  if (check.starts_with('.')) check.remove_prefix(1);
  if (!check.empty() && !(check.size() == 1 && (digit(check[0]) || check[0] == 'X' || check[0] == 'x')))
    return std::nullopt;
  // The year, then the type digit: two digits of 1985 to 2003 before the
  // twelve-digit numbers of 2003 on, which give four.
  const std::string_view year = number.substr(0, digits == 8 ? 2 : 4);
  const bool yearOk = digits == 8 ? (year >= "85" || year <= "03") : (digits == 12 && year.starts_with("20") && year >= "2003");
  if (!yearOk || std::string_view("12389").find(number[year.size()]) == std::string_view::npos) return std::nullopt;
  return std::string(number.substr(0, digits));
}

void ReplaceAllText(std::string& text, std::string_view find, std::string_view with) {
  if (find.empty()) return;
  for (std::size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + with.size())) {
    text.replace(at, find.size(), with);
  }
}

}  // namespace brivo
