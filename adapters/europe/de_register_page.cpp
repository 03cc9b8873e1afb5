/*
 * Fills the thread's case from the register's pages. Rows of the master-data table are matched by
 * the label in cell 1 against a map of rules, which write the value in cell 3 to a column;
 * priority rows are handled apart because a block can span several rows. The law-status reader
 * takes its page as an argument, so it also works on a page other than the case page. The
 * published-document links come from the same master-data table, but there a missing table raises
 * an error, while the basic data reports a parsing failure.
 */
#include "adapters/europe/de_register_page.h"

#include <functional>
#include <map>
#include <string>

#include "adapters/europe/de_page_text.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::de {
namespace mc = modCommon;

namespace {

// Both limits count UTF-16 units, as FirstCharacters cuts them.
constexpr size_t kLawStatusLength = 100;
constexpr size_t kLawStatusListLength = 1000;
constexpr int32_t kFirstDataRow = 2;  // rows 0 and 1 are headers

// One master-data row: the case and the row's value cell (cell 3).
using RowRule = std::function<void(CaseInfo& c, const std::string& value)>;

std::string AsDate(const std::string& value) { return mc::FormatDate(std::string_view(value), 0); }

// A class joined to the column, with no ";" left at either end.
void JoinClass(CaseInfo& c, const std::string& value) {
  // The trim makes the join work from an empty column: "" and "H04L" give ";H04L", cut to "H04L",
  // and a following "G06F" gives "H04L;G06F". An empty value leaves no ";" behind.
  c.SetIntClass(ThreadCommon().TrimChar(c.IntClass() + ";" + Trimmed(value), " ;\r\n"));
}

// Keys must be lower-case, because Label folds the cell before the lookup. The main class replaces
// the column and the other classes join it, so the main class has to come first in the table.
// Grant and registration dates share one column, where the later row wins.
const std::map<std::string, RowRule, std::less<>>& RowRules() {
  static const std::map<std::string, RowRule, std::less<>> rules = {
      {"type of ip right",
       [](CaseInfo& c, const std::string& v) { c.SetCaseTypeID(std::to_string(GetCaseTypeID(Trimmed(v)))); }},
      {"de file number", [](CaseInfo& c, const std::string& v) { c.SetAppNO(WithoutBlanks(Trimmed(v))); }},
      {"designation/title", [](CaseInfo& c, const std::string& v) { c.SetName(Trimmed(v)); }},
      {"ipc main class", [](CaseInfo& c, const std::string& v) { c.SetIntClass(Trimmed(v)); }},
      {"ipc secondary class(es)", JoinClass},
      {"ipc additional class", JoinClass},
      {"de application date", [](CaseInfo& c, const std::string& v) { c.SetAppDate(AsDate(v)); }},
      {"date of first publication", [](CaseInfo& c, const std::string& v) { c.SetPubDate(AsDate(v)); }},
      {"date of publication of grant", [](CaseInfo& c, const std::string& v) { c.SetRegDate(AsDate(v)); }},
      {"date of registration", [](CaseInfo& c, const std::string& v) { c.SetRegDate(AsDate(v)); }},
      {"applicant/owner", [](CaseInfo& c, const std::string& v) { c.SetApplicant(Trimmed(v)); }},
      {"inventor", [](CaseInfo& c, const std::string& v) { c.SetInventor(Trimmed(v)); }},
      {"representative", [](CaseInfo& c, const std::string& v) { c.SetAgency(Trimmed(v)); }},
      {"abstract", [](CaseInfo& c, const std::string& v) { c.SetAbstract(Trimmed(v)); }},
      {"citations", [](CaseInfo& c, const std::string& v) { c.SetCited(Trimmed(v) + "\r\n"); }},
      {"npl citations", [](CaseInfo& c, const std::string& v) { c.SetOthCited(Trimmed(v) + "\r\n"); }},
      {"wo file number", [](CaseInfo& c, const std::string& v) { c.SetIntAppNO(WithoutBlanks(Trimmed(v))); }},
      {"wo publication number", [](CaseInfo& c, const std::string& v) { c.SetIntPubNO(WithoutBlanks(Trimmed(v))); }},
      {"wo application date", [](CaseInfo& c, const std::string& v) { c.SetIntAppDate(AsDate(v)); }},
      {"wo language of publication", [](CaseInfo& c, const std::string& v) { c.SetIntPubLan(Trimmed(v)); }},
      {"split off from file number", [](CaseInfo& c, const std::string& v) { c.SetParentApp(WithoutBlanks(Trimmed(v))); }},
  };
  return rules;
}

// The lines of a priority block appended to the column.
void AppendPriority(CaseInfo& c, const html::NodeList& rows, int32_t i) {
  // Field in cell 2, value in cell 3. The block is added to what the column holds, so several
  // priority rows add up, provided the caller cleared the column beforehand.
  const auto block = ReadPriorityBlock(rows, i, 2, 3);
  if (!block) return;
  std::string lines = c.Priority() + block->field + "\r\n" + block->value + "\r\n";
  for (const std::string& more : block->more) lines += more + "\r\n";
  c.SetPriority(lines);
}

std::optional<html::Node> MasterData(const html::Document& page) { return page.GetElementById("stammdaten_tabelle"); }

}  // namespace

// Only the first four characters decide, in either case: "Patent" is read as "pate", "Utility
// model" as "util". Callers trim first, as a leading blank would shift the text into Other. An
// empty text is Other too.
int32_t GetCaseTypeID(std::string_view text) {
  const std::string head = text::FoldCase(text::Left(text, 4));
  if (head == "pate") return static_cast<int32_t>(CaseTypeIDEnum::Invention);
  if (head == "util") return static_cast<int32_t>(CaseTypeIDEnum::UtilityModel);
  return static_cast<int32_t>(CaseTypeIDEnum::Other);
}

void RegisterDownBasicInf(int32_t lngCurWork, bool& result) {
  const html::Document& page = mc::HtmlDoc();
  const auto table = MasterData(page);
  if (!table) {
    ParsingFormat(lngCurWork, "DownBasicInf", kRegisterClass);
    return;
  }
  CaseInfo& c = ThreadCase();
  // Classes and priorities are appended row by row, so a second run would double them without
  // this; old citations would outlive a page that has no such row.
  c.SetIntClass("");
  c.SetCited("");
  c.SetPriority("");
  const html::NodeList rows = table->Rows();
  for (int32_t i = kFirstDataRow; i < rows.Length(); ++i) {
    const html::Node row = *rows.Item(i);
    const std::string label = Label(row, 1);
    // Handled before the lookup because a block needs the row list and its index, which a RowRule
    // isn't given.
    if (label == "foreign priority" || label == "domestic priority") {
      AppendPriority(c, rows, i);
      continue;
    }
    const auto rule = RowRules().find(label);
    // Unknown labels are passed over, so cell 3 is read only for rows with a rule; such a row with
    // fewer than four cells raises error 9.
    if (rule != RowRules().end()) rule->second(c, CellText(row, 3));
  }
  result = FinishBasicInf(lngCurWork);
}

void ReadLawStatusTable(const html::Document& page, int32_t lngCurWork) {
  std::optional<html::Node> table;
  // Stays empty when the form is missing or has fewer than two tables; the case's law-status
  // columns are then left as they are.
  if (const auto form = page.GetElementById("form")) table = form->GetElementsByTagName("TABLE").Item(1);
  if (table) {
    CaseInfo& c = ThreadCase();
    std::string list;
    const html::NodeList rows = table->Rows();
    for (int32_t i = 1; i < rows.Length(); ++i) {
      const html::Node row = *rows.Item(i);
      const std::string status = Trimmed(CellText(row, 2));
      const std::string date = CellText(row, 4);
      list += status + "\t" + Trimmed(date) + "\r\n";
      // The last row supplies the current status and its date: with rows 0 to 3 that is row 3. A
      // table with just its header sets an empty list and leaves both untouched.
      if (i + 1 == rows.Length()) {
        c.SetLawStatus(FirstCharacters(status, kLawStatusLength));
        c.SetLawStatusBeginDate(mc::FormatDate(std::string_view(date), 0));
      }
    }
    c.SetLawStatusList(FirstCharacters(list, kLawStatusListLength));
  }
  mc::SetWorkDone(lngCurWork);
}

void RegisterDownLawStatus(int32_t lngCurWork) { ReadLawStatusTable(mc::HtmlDoc(), lngCurWork); }

// Callers can tell a page without the row (no value) from a row without links (an empty vector).
// The first row with the label is used.
std::optional<std::vector<html::Node>> PublishedDocumentLinks(const html::Document& page) {
  const auto table = MasterData(page);
  if (!table) com::Raise(com::kErrObjectNotSet, "stammdaten_tabelle");
  const html::NodeList rows = table->Rows();
  for (int32_t i = kFirstDataRow; i < rows.Length(); ++i) {
    const html::Node row = *rows.Item(i);
    if (Label(row, 1) != "published de documents") continue;
    std::vector<html::Node> links;
    for (const html::Node& link : CellOf(row, 3).GetElementsByTagName("A")) links.push_back(link);
    return links;
  }
  return std::nullopt;
}

}  // namespace brivo::adapters::de
