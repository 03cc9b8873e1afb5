#include "bll/cited_numbers.h"

#include <utility>

#include "bll/number_reader.h"
#include "bll/office_numbers.h"

namespace brivo::numbers {
namespace {

// "A", "B1": a kind code's letter and at most one digit.
bool IsKindCode(std::string_view text) {
  return (text.size() == 1 || (text.size() == 2 && IsDigit(text[1]))) && IsLetter(text[0]);
}

// Digits and the separators of their groups alone, a digit first.
bool IsDigitsAlone(std::string_view text) {
  return !text.empty() && IsDigit(text[0]) && text.find_first_not_of("0123456789 /-.,") == std::string_view::npos;
}

}  // namespace

std::vector<std::string> OfficeFormsOfCitation(std::string_view text) {
  if (text.ends_with(')')) {
    // Espacenet: "EP1234567 (B1)".
    const std::size_t open = text.rfind('(');
    if (open == std::string_view::npos) return {};
    const std::string_view kind = text.substr(open + 1, text.size() - open - 2);
    std::string_view number = text.substr(0, open);
    if (number.ends_with(' ')) number.remove_suffix(1);
    if (!IsKindCode(kind) || number.empty() || !IsDigit(number.back())) return {};
    return {std::string(number) + " " + std::string(kind)};
  }
  // A search report: "EP-A-1234567", "EP-A1-1234567", "WO-A-98/12345".
  if (text.size() < 6 || !IsLetter(text[0]) || !IsLetter(text[1]) || text[2] != '-') return {};
  const std::size_t dash = text.find('-', 3);
  if (dash == std::string_view::npos) return {};
  const std::string_view kind = text.substr(3, dash - 3);
  const std::string_view number = text.substr(dash + 1);
  if (!IsKindCode(kind) || !IsDigitsAlone(number)) return {};
  const std::string office(text.substr(0, 2));
  std::vector<std::string> forms = {office + std::string(number) + " " + std::string(kind)};
  if (kind == "A" || kind == "B") forms.push_back(office + std::string(number));
  return forms;
}

std::optional<CitedUsNumber> CitedUsWords(std::string_view text) {
  // A longer form before the shorter one it begins with.
  static constexpr std::pair<std::string_view, CitedKind> kWords[] = {
      {"U.S. PATENT APPLICATION PUBLICATION NO.", CitedKind::kPublication},
      {"U.S. PATENT NO.", CitedKind::kGrant},
      {"US PATENT NO.", CitedKind::kGrant},
      {"U.S. PAT. NO.", CitedKind::kGrant},
      {"U.S. PAT.", CitedKind::kGrant},
      {"U.S. PUB. NO.", CitedKind::kPublication},
      {"U.S. SER. NO.", CitedKind::kApplication},
      {"USP", CitedKind::kGrant},
  };
  for (const auto& [words, kind] : kWords) {
    if (!text.starts_with(words)) continue;
    std::string_view rest = text.substr(words.size());
    if (rest.starts_with(' ')) rest.remove_prefix(1);
    // "USP 7,654,321", "USP7654321"; the letters of a plant's "USPP12345"
    // are its series'.
    if (rest.empty() || (words == "USP" && !IsDigit(rest[0]))) return std::nullopt;
    return CitedUsNumber{kind, rest};
  }
  return std::nullopt;
}

std::optional<std::string> UsFormOfCitation(const CitedUsNumber& cited) {
  const std::string form = "US" + std::string(cited.number);
  switch (cited.kind) {
    case CitedKind::kGrant:
      if (ReadUsPatent(form)) return form;
      break;
    case CitedKind::kPublication:
      if (ReadUsPublication(form)) return form;
      break;
    case CitedKind::kApplication:
      if (const auto read = ReadAnyOfficeApplication(form); read && read->country == "US") return form;
      break;
  }
  return std::nullopt;
}

}  // namespace brivo::numbers
