#include "bll/cited_numbers.h"

#include "bll/number_reader.h"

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
  // Court papers write the number after either of these.
  for (const std::string_view courtPaper : {"U.S. PAT. NO.", "U.S. PATENT NO."}) {
    if (!text.starts_with(courtPaper)) continue;
    std::string_view rest = text.substr(courtPaper.size());
    if (rest.starts_with(' ')) rest.remove_prefix(1);
    if (rest.empty()) return {};
    return {"US" + std::string(rest)};
  }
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

}  // namespace brivo::numbers
