/*
 * Fills the case's bibliographic columns from the first table of the base page, by fixed row
 * positions. DownBasicInf first compares the publication in row 0 with the case, then reads rows 2
 * to 6 and the abstract from the element after the table. FinishBasicInf closes the work and gives
 * result; the earlier returns leave result as the caller set it.
 */
#include "adapters/europe/epo_case_page.h"

#include "adapters/europe/epo_site.h"
#include "adapters/frame/answer_document.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "bll/patent_number.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters::epo {
namespace mc = modCommon;

namespace {

// Cell 1 of the table's row, which holds the row's value.
html::Node ValueCell(const html::Node& table, int32_t row) {
  const html::Node tr = Need(table.Rows().Item(row), "row " + std::to_string(row));
  return Need(tr.Cells().Item(1), "cell 1 of row " + std::to_string(row));
}

// The two classes are matched apart, so one may be missing while the other is set. The
// international one must be followed by a line break; the European one takes the rest of its line.
void ReadClasses(const std::string& text, CaseInfo& c) {
  korm::clsCommonMain& common = ThreadCommon();
  std::string value;
  if (common.RegMatch(text, R"(international:(.*?)\s*\n)", value)) c.SetIntClass(Trimmed(value));
  value.clear();
  if (common.RegMatch(text, "[eE]uropean:(.*)", value)) c.SetNatClass(Trimmed(value));
}

// The first group is greedy, so the number runs up to the last blank that has at least six digits
// after it: "EP20050012345 20050321" gives "EP20050012345" and "2005-03-21". Text that does not
// match leaves both columns alone.
void ReadApplication(const std::string& text, CaseInfo& c) {
  if (text.empty()) return;
  std::string number, date;
  if (!ThreadCommon().RegMatch(text, R"((.*) (\d{6,8}))", number, date)) return;
  c.SetAppNO(Trimmed(number));
  c.SetAppDate(DigitsAsDate(Trimmed(date)));
}

// The publication the page is about, as its bookmark row names it
// ("EP1234567 (A1) - Widget with a hinge"), as the site takes it.
std::string PageNumber(const html::Node& table) {
  std::string text = Trimmed(ValueCell(table, 0).InnerText());
  // Cut at the first " - ", so a title with dashes of its own does no harm: the example leaves
  // "EP1234567 (A1)".
  if (const auto dash = text.find(" - "); dash != std::string::npos) text.resize(dash);
  return NumberAsSiteTakesIt(text, static_cast<int32_t>(SiteEnum::EPO), ToInt(IPNOTypeEnum::IntPubNO));
}

}  // namespace

// takeRight shortens n, so the day must be taken before the month, and the year is what remains:
// "20050321" gives "21", "03", then "2005". Leading zeros go first, so "050321" gives "5-03-21".
std::string DigitsAsDate(std::string_view digits) {
  const auto first = digits.find_first_not_of('0');
  std::string n = first == std::string_view::npos ? std::string() : std::string(digits.substr(first));
  const auto takeRight = [&n](std::size_t count) {
    const std::size_t k = std::min(count, n.size());
    std::string part = n.substr(n.size() - k);
    n.resize(n.size() - k);
    return part;
  };
  const std::string day = takeRight(2);
  const std::string month = takeRight(2);
  return n + "-" + month + "-" + day;
}

void DownBasicInf(int32_t lngCurWork, bool& result) {
  const html::Document& page = mc::HtmlDoc();
  const auto table = page.GetElementsByTagName("TABLE").Item(0);
  if (!table) {
    ParsingFormat(lngCurWork, "DownBasicInf", kClassName);
    return;
  }
  // A page about another publication than the case's is refused before
  // anything of it is read.
  if (!AnswerNamesTheCase({.PubNO = PageNumber(*table)}, "DownBasicInf", kClassName)) return;
  CaseInfo& c = ThreadCase();
  c.SetInventor(mc::GetCellText(ValueCell(*table, 2)));
  c.SetApplicant(mc::GetCellText(ValueCell(*table, 3)));
  ReadClasses(Trimmed(ValueCell(*table, 4).InnerText()), c);
  ReadApplication(Trimmed(ValueCell(*table, 5).InnerText()), c);
  c.SetPriority(Trimmed(ValueCell(*table, 6).InnerText()));
  const auto next = table->NextSibling();
  // The abstract is optional only as a whole: without an element right after the table it is
  // skipped, but an element there must hold a P.
  if (next && next->NodeType() == html::NodeKind::kElement)
    c.SetAbstract(Trimmed(Need(next->GetElementsByTagName("P").Item(0), "P").InnerText()));
  result = FinishBasicInf(lngCurWork);
}

}  // namespace brivo::adapters::epo
