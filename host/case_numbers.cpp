#include "host/case_numbers.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/frame/site_server_base.h"
#include "bll/patent_number.h"
#include "dal/maps/class_map.h"
#include "host/host_texts.h"
#include "host/options.h"
#include "host/site_adapter.h"
#include "host/typed_text.h"
#include "platform/text/number_fold.h"
#include "platform/text/utf16.h"

namespace brivo::host {
namespace {

constexpr std::string_view kBlanks = " \t\r\n";
// The number columns' length in the server schemas, for a database whose
// metadata gives none (SQLite).
constexpr std::size_t kNumberColumnLength = 255;
// Punctuation that patent numbers are written with ("PCT/EP2009/054321",
// "6,123,456", "JP,2005-123456,A", "CN201010123456.7").
constexpr std::string_view kNumberPunctuation = " .,/-_():";

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

// The longest number column may hold, in characters.
std::size_t ColumnLength(DataSession* session, const std::string& column) {
  if (session == nullptr) return kNumberColumnLength;
  const korm::dal::ClassMapRef cm = session->Bll().CaseInfoCM();
  const auto attribute = cm ? cm->getAttributeMapByString(column) : nullptr;
  const auto columnMap = attribute ? attribute->ColumnMap() : nullptr;
  // Lengths come as the metadata of SQL Server gives them: bytes of UTF-16.
  if (columnMap && columnMap->Length > 0) return static_cast<std::size_t>(columnMap->Length) / 2;
  return kNumberColumnLength;
}

// The form of the site's application numbers, when its adapter knows one.
std::optional<adapters::NumberForm> ApplicationForm(int32_t site) {
  const auto adapter = SiteAdapter(site);
  const auto* frame = dynamic_cast<const adapters::SiteServerBase*>(adapter.get());
  return frame ? frame->ApplicationNumberForm() : std::nullopt;
}

}  // namespace

TypedNumber ReadTypedNumber(const std::string& option, const std::string& text) {
  // Blanks around it go first: a pasted number often ends in a tab or line break.
  std::string trimmed = Trimmed(text);
  CheckTypedOption(option, trimmed);
  // Every spelling of the number one text before it is checked and compared.
  std::string folded = text::FoldNumber(trimmed);
  return {std::move(trimmed), std::move(folded)};
}

void CheckNumberText(DataSession* session, const std::string& option, const std::string& column,
                     const TypedNumber& number) {
  const std::string& text = number.folded;
  // The column holds UTF-16 units; the user is told characters, of what
  // was typed ("7,654,321" folds shorter), or of the fold where that grew.
  const std::size_t bound = ColumnLength(session, column);
  for (const std::string* measured : {&number.typed, &text}) {
    const std::size_t units = text::Utf16Length(*measured);
    if (units <= bound) continue;
    const std::size_t characters = text::CharacterCount(*measured);
    const std::string where = "CaseInfo." + column;
    throw UsageError(characters == units
                         ? HostText("Host_NumberTooLong", {option, std::to_string(units), std::to_string(bound), where})
                         : HostText("Host_NumberTooLongUnits", {option, std::to_string(characters),
                                                                std::to_string(units), std::to_string(bound), where}));
  }
  if (std::none_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    throw UsageError(HostText("Host_NumberHasNoDigit", {option, number.typed}));
  // Letters of any script stand in numbers ("特願2005-123456"); of the rest,
  // only digits and the punctuation numbers are written with.
  if (const auto bad = text::FirstNonNumberCharacter(text, kNumberPunctuation))
    throw UsageError(HostText("Host_NumberBadCharacter", {option, *bad}));
}

void CheckSiteNumberForm(int32_t site, const std::string& option, int32_t type, const TypedNumber& number,
                         const std::string& stored) {
  if (option == "app") {
    if (const auto form = ApplicationForm(site); form && !form->accepts(stored))
      throw UsageError(
          HostText("Host_NumberNotSiteForm", {number.typed, option, std::to_string(site), HostText(form->textId)}));
  }
  const auto kind = NumberKindOf(site, type);
  // Judged as typed: the fold makes a grant's "US 10,123,456" the digits
  // of an application.
  if (!kind || ReadPatentNumber(*kind, number.typed)) return;
  if (const std::vector<std::string> named = DocumentsNamed(*kind, number.typed); named.size() == 2)
    throw UsageError(HostText("Host_NumberNamesTwo", {number.typed, option, named[0], named[1]}));
  throw UsageError(HostText("Host_NumberNotOneOfSite",
                            {number.typed, option, std::to_string(site), HostText(NumberFormTextId(*kind))}));
}

std::string StoredNumber(const std::string& text, int32_t site, int32_t type) {
  std::string number = Trimmed(text);
  // "CN 201010123456.7", "EP 1234567": an office prefix goes with the blanks
  // after it, so the number is stored as it is typed without them.
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (number.size() > 2 && isLetter(number[0]) && isLetter(number[1]) &&
      kBlanks.find(number[2]) != std::string_view::npos) {
    const std::string rest = Trimmed(number.substr(2));
    if (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') number = number.substr(0, 2) + rest;
  }
  // A number its office's grammar reads is stored as the site takes it.
  number = NumberAsSiteTakesIt(number, site, type);
  // One form for what the site's numbers may be written several ways
  // (the check digit of "201210123456.X", "201210123456x"), so that the
  // duplicate check meets it however it was typed.
  if (type == ToInt(IPNOTypeEnum::IntAppNO)) {
    if (const auto form = ApplicationForm(site); form && form->written) number = form->written(number);
  }
  clsBllMain::CheckIPNO(number, site, type);
  return Trimmed(number);
}

}  // namespace brivo::host
