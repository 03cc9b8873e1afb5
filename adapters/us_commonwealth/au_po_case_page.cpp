/*
 * Reads the bibliographic data of an Australian application page into the thread's case.
 * AuDownBasicInf matches the application number first, then runs a table of label patterns over
 * the page's HTML and collects the applicants. Priorities and classifications come from the parsed
 * document's tables instead. The case is filled field by field, so an error raised midway leaves
 * the earlier fields set. FinishBasicInf comes last, as it marks the work bit done and saves the
 * page.
 */
#include "adapters/us_commonwealth/au_po_case_page.h"

#include <optional>
#include <string>
#include <string_view>

#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/pages.h"
#include "engine/adapter_runtime.h"
#include "platform/regex/regexp.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

constexpr std::string_view kClass = "clsAU_POServer";
constexpr std::string_view kNumberPattern = ">Australian application number</TD>\\r\\n<TD>(.*?)</TD>";
constexpr std::string_view kApplicantPattern = ">Applicant</TD>\\r\\n<TD>(.*?)</TD>";

// The search resumes where the pair was cut out, so breaks in a row all go: "a\r\n\r\nb" becomes
// "ab". No blank replaces them, so words on two lines run together.
std::string WithoutCrLf(std::string text) {
  for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 2);
  return text;
}

// A cell's text as the tables are read: trimmed, line breaks dropped.
std::string CellValue(const html::Node& cell) { return WithoutCrLf(Trimmed(cell.InnerText())); }

enum class Value { kTrimmed, kDecoded, kDate, kCaseType };
// One label row of the page. The pattern needs a CR LF between the label's cell and the value's
// cell; those with <TD.*?> also accept a value cell with attributes, those with plain <TD> do not.
struct Label {
  std::string_view pattern;
  std::string_view column;
  Value value;
};

// After the application number, in page order; Applicant is read apart.
constexpr Label kLabels[] = {
    {">Invention title</TD>\\r\\n<TD>(.*?)</TD>", "Name", Value::kDecoded},
    {">Patent application type</TD>\\r\\n<TD>(.*?)</TD>", "CaseTypeID", Value::kCaseType},
    {">Inventor\\(s\\)</TD>\\r\\n<TD>(.*?)</TD>", "Inventor", Value::kDecoded},
    {">Agent name</TD>\\r\\n<TD>(.*?)</TD>", "Agent", Value::kDecoded},
    {">Address for legal service</TD>\\r\\n<TD.*?>(.*?)</TD>", "Agency", Value::kDecoded},
    {">Filing date</TD>\\r\\n<TD>(.*?)</TD>", "AppDate", Value::kDate},
    {">Australian OPI date</TD>\\r\\n<TD>(.*?)</TD>", "PubDate", Value::kDate},
    {">Applicant address</TD>\\r\\n<TD.*?>(.*?)</TD>", "ApplicantAddress", Value::kDecoded},
    {">PCT number</TD>\\r\\n<TD>(.*?)</TD>", "IntAppNO", Value::kTrimmed},
    {">WIPO number</TD>\\r\\n<TD.*?>(.*?)</TD>", "IntPubNO", Value::kTrimmed},
    {">WIPO publication date</TD>\\r\\n<TD.*?>(.*?)</TD>", "IntPubDate", Value::kDate},
    {">National phase entry date</TD>\\r\\n<TD.*?>(.*?)</TD>", "EnterCountryDate", Value::kDate},
};

// Case types are compared exactly and untrimmed: "Standard" gives "2", any other text, an empty
// cell included, gives "99".
std::string ValueOf(Value value, const std::string& group) {
  switch (value) {
    case Value::kTrimmed:
      return Trimmed(group);
    case Value::kDecoded:
      return modSearch::HtmlDecode(Trimmed(group));
    case Value::kDate:
      return mc::FormatDate(std::string_view(group), 1);  // the page writes the day first
    case Value::kCaseType:
      return group == "Standard" ? "2" : "99";
  }
  return group;
}

// Every applicant pair, one name a line. The shared pattern object is
// global only while this runs.
std::string Applicants(const std::string& page) {
  re::RegExp& re = *ThreadCommon().g_re();
  // A guard rather than a closing call, so that the early return below and an error in the loop
  // also put the flag back for the next user of the object.
  struct NotGlobal {
    re::RegExp& re;
    ~NotGlobal() { re.SetGlobal(false); }
  } notGlobal{re};
  re.SetGlobal(true);
  re.SetPattern(kApplicantPattern);
  std::string names;
  if (!re.Test(page)) return names;
  bool first = true;
  // Two applicant rows "A Ltd" and "B Ltd" give "A Ltd\r\nB Ltd"; entities are decoded once, over
  // the joined text.
  for (const re::Match& match : re.Execute(page)) {
    if (!first) names += "\r\n";
    first = false;
    names += Trimmed(match.SubMatches().Item(0).value_or(std::string()));
  }
  return modSearch::HtmlDecode(names);
}

// The last table (document order) whose HTML holds `with` and not `without`.
std::optional<html::Node> LastTable(std::string_view with, std::string_view without) {
  std::optional<html::Node> found;
  for (const html::Node& table : mc::HtmlDoc().GetElementsByTagName("TABLE")) {
    const std::string inner = table.InnerHTML();
    if (inner.find(with) == std::string::npos) continue;
    if (!without.empty() && inner.find(without) != std::string::npos) continue;
    // Later hits overwrite earlier ones. A table's HTML includes the tables nested in it, and an
    // outer table comes first in document order, so the inner one wins over its wrapper.
    found = table;
  }
  return found;
}

// One line per data row (after two header rows), every cell ending in TAB.
std::string PriorityLines(const html::Node& table) {
  std::string lines;
  const html::NodeList rows = table.Rows();
  for (int32_t r = 2; r < rows.Length(); ++r) {
    const html::Node row = *rows.Item(r);
    // A row without text adds no line, so blank rows leave no gaps in the list.
    if (TrimBlanks(row.InnerText()).empty()) continue;
    if (!lines.empty()) lines += "\r\n";
    for (const html::Node& cell : row.Cells()) lines += CellValue(cell) + "\t";
  }
  return lines;
}

// Each data row is one classification: its cells but the last joined, the
// last the main-class mark.
void ReadClasses(const html::Node& table, CaseInfo& c) {
  std::string list;
  const html::NodeList rows = table.Rows();
  for (int32_t r = 1; r < rows.Length(); ++r) {
    const html::NodeList cells = rows.Item(r)->Cells();
    // The index of the last cell below would be -1 for such a row. The error leaves before
    // SetIntClass, so the case's list stays as it was.
    if (cells.Length() == 0) com::Raise(com::kErrObjectNotSet, "cell");
    std::string classification;
    for (int32_t k = 0; k + 1 < cells.Length(); ++k) classification += CellValue(*cells.Item(k));
    // Cells "A61K", "31/00", "Y" give "A61K31/00" as the main class. With several "Y" rows the
    // last one stays; with none NatClass is not touched.
    if (cells.Item(cells.Length() - 1)->InnerText() == "Y") c.SetNatClass(classification);
    if (!list.empty()) list += ";";
    list += classification;
  }
  c.SetIntClass(list);
}

}  // namespace

void AuDownBasicInf(int32_t lngCurWork, bool& result) {
  korm::clsCommonMain& common = ThreadCommon();
  CaseInfo& c = ThreadCase();
  const std::string page = PageHtml(mc::HtmlDoc());

  std::string group;
  // The number serves as the test of the page's structure: without it no field is written and the
  // work bit stays undone.
  if (!common.RegMatch(page, kNumberPattern, group)) {
    ParsingFormat(lngCurWork, "DownBasicInf", kClass);
    return;
  }
  c.SetAppNO(Trimmed(group));
  for (const Label& label : kLabels) {
    group.clear();
    // A label the page lacks leaves its column as the case had it, while Applicant below is
    // overwritten even when no name was found.
    if (common.RegMatch(page, label.pattern, group))
      c.SetProperty(label.column, com::Variant(ValueOf(label.value, group)));
  }
  c.SetApplicant(Applicants(page));
  if (const auto priority = LastTable("Priority", "")) c.SetPriority(PriorityLines(*priority));
  // "Priority" is excluded so that a layout table wrapping both lists is not read as the
  // classification table.
  if (const auto classes = LastTable("Int Cl.", "Priority")) ReadClasses(*classes, c);
  c.SetCountryCode("AU");
  result = FinishBasicInf(lngCurWork);
}

}  // namespace brivo::adapters
