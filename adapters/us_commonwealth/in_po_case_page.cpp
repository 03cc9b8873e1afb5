#include "adapters/us_commonwealth/in_po_case_page.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/us_commonwealth/in_po_site.h"

namespace brivo::adapters::inpo {
namespace mc = modCommon;

namespace {

constexpr std::string_view kGrantedPage = "ReportProjectPopUp.aspx";
constexpr std::string_view kQuoteSet = " '\"";
constexpr std::string_view kColonSet = " :";
constexpr std::string_view kLineSet = " \r\n";

std::string Date(const std::string& text) { return mc::FormatDate(std::string_view(text), 1); }

// ---- Granted patents: small tables, each named by its row 0, cell 0 ----

// The names joined by ";"; an empty name keeps its place.
std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) joined += (i == 0 ? "" : ";") + names[i];
  return joined;
}

// Cell 0 of rows 1 to the last, trimmed, joined.
std::string JoinedNames(const html::Node& table) {
  std::vector<std::string> names;
  const int32_t rows = table.Rows().Length();
  for (int32_t r = 1; r < rows; ++r) names.push_back(Trimmed(CellText(table, r, 0)));
  return Joined(names);
}

bool NoPriority(const std::string& first) {
  return first.empty() || first == "NA" || first == "N/A" || first == "No Record Found" ||
         first == "No/Incomplete Record Found";
}

// One line per priority claim, every field followed by a TAB.
std::string PriorityLines(const html::Node& table) {
  std::string lines;
  const html::NodeList rows = table.Rows();
  for (int32_t r = 1; r < rows.Length(); ++r) {
    if (NoPriority(Trimmed(CellText(table, r, 0)))) continue;
    for (const html::Node& cell : rows.Item(r)->Cells()) lines += Trimmed(cell.InnerText()) + "\t";
    lines += "\r\n";
  }
  return lines;
}

void ReadGranted(const html::Document& doc, CaseInfo& c) {
  // The later of two tables with one label wins.
  std::map<std::string, html::Node, std::less<>> tables;
  for (const html::Node& table : doc.GetElementsByTagName("TABLE")) {
    const auto row = table.Rows().Item(0);
    const auto cell = row ? row->Cells().Item(0) : std::nullopt;
    if (cell) tables.insert_or_assign(cell->InnerText(), table);
  }
  const auto find = [&](std::string_view label) -> const html::Node* {
    const auto it = tables.find(label);
    return it == tables.end() ? nullptr : &it->second;
  };
  korm::clsCommonMain& common = ThreadCommon();

  if (const html::Node* t = find("PG Journal Number")) {
    c.SetPubDate(Date(CellText(*t, 1, 1)));
    c.SetRegNO(Trimmed(CellText(*t, 1, 2)));
    c.SetRegDate(Date(CellText(*t, 1, 3)));
    c.SetName(common.TrimChar(CellText(*t, 1, 4), kQuoteSet));
    c.SetAppDate(Date(CellText(*t, 1, 5)));
  }
  if (const html::Node* t = find("Int Patent Classific Number")) {
    c.SetIntClass(Trimmed(CellText(*t, 1, 0)));
    c.SetIntAppNO(Trimmed(CellText(*t, 1, 1)));
    c.SetIntAppDate(Date(CellText(*t, 1, 2)));
    if (IsNoValue(c.IntClass())) c.SetIntClass("");
    if (IsNoValue(c.IntAppNO())) c.SetIntAppNO("");
    if (IsNoValue(c.IntAppDate())) c.SetIntAppDate("");
  }
  if (const html::Node* t = find("Application Number")) c.SetPriority(PriorityLines(*t));
  if (const html::Node* t = find("Name Of Patentee")) {
    c.SetApplicant(JoinedNames(*t));
    c.SetApplicantAddress(Trimmed(CellText(*t, 1, 1)));
  }
  if (const html::Node* t = find("Inventor Name")) c.SetInventor(JoinedNames(*t));
  if (const html::Node* t = find("Abstract Text")) {
    const std::string abstract = Trimmed(CellText(*t, 1, 0));
    c.SetAbstract(IsNoValue(abstract) ? "" : abstract);
  }
}

// ---- Published applications: one outer table of rows and inner tables ----

html::Node Required(const std::optional<html::Node>& node, std::string_view what) {
  if (!node) com::Raise(com::kErrObjectNotSet, std::string(what));
  return *node;
}

// The first table inside row r, cell c of the outer table.
html::Node InnerTable(const html::Node& outer, int32_t r, int32_t c) {
  const auto row = outer.Rows().Item(r);
  const auto cell = row ? row->Cells().Item(c) : std::nullopt;
  return Required(Required(cell, "cell").GetElementsByTagName("TABLE").Item(0), "TABLE");
}

// The text before and after the first CRLF; a text without one is all first part.
std::pair<std::string, std::optional<std::string>> SplitAtBreak(const std::string& text) {
  const auto at = text.find("\r\n");
  if (at == std::string::npos) return {text, std::nullopt};
  return {text.substr(0, at), text.substr(at + 2)};
}

// The numbered entries " n)", " n+1)", ... of a parties cell from n = from
// on, each up to its line's end and trimmed; the first missing number ends them.
std::vector<std::string> NumberedEntries(korm::clsCommonMain& common, const std::string& cellText, int32_t from) {
  std::vector<std::string> entries;
  for (int32_t n = from;; ++n) {
    std::string entry;
    if (!common.RegMatch(cellText, " " + std::to_string(n) + "\\)(.*?$|.*?\\n)", entry)) return entries;
    entries.push_back(common.TrimChar(entry, kLineSet));
  }
}

void ReadClassification(korm::clsCommonMain& common, const html::Node& table, CaseInfo& c) {
  const auto value = [&](int32_t row) { return common.TrimChar(CellText(table, row, 1), kColonSet); };
  if (const std::string v = value(0); v != "NA") c.SetIntClass(v);
  c.SetPriority("");
  if (const std::string v = value(1); v != "NA") c.SetPriority(v);
  for (int32_t row : {2, 3})
    if (const std::string v = value(row); v != "NA") c.SetPriority(c.Priority() + "\t" + v);
  // The international application: its number, a line break, its date.
  const auto [intAppNO, intAppDate] = SplitAtBreak(value(4));
  if (intAppNO != "NA") c.SetIntAppNO(intAppNO);
  if (intAppDate && *intAppDate != "NA") c.SetIntAppDate(Date(*intAppDate));
  if (const std::string v = value(5); v != "NA") c.SetIntPubNO(v);
  if (const std::string v = SplitAtBreak(value(7)).first; v != "NA") c.SetParentApp(v);
}

void ReadParties(korm::clsCommonMain& common, const html::Node& table, CaseInfo& c) {
  const std::string applicants = CellText(table, 0, 0);
  std::string name, address;
  if (common.RegMatch(applicants, " 1\\)(.*?)\\n(.*?)(\\n|$)", name, address)) {
    std::vector<std::string> names = NumberedEntries(common, applicants, 2);
    names.insert(names.begin(), common.TrimChar(name, kLineSet));
    c.SetApplicant(Joined(names));
    c.SetApplicantAddress(common.TrimChar(address, kLineSet));
  }
  const std::vector<std::string> inventors = NumberedEntries(common, CellText(table, 1, 0), 1);
  if (!inventors.empty()) c.SetInventor(Joined(inventors));
}

void ReadPublished(const html::Document& doc, CaseInfo& c) {
  korm::clsCommonMain& common = ThreadCommon();
  const html::Node outer = Required(doc.GetElementById("AutoNumber1"), "AutoNumber1");
  std::string capture;
  // "(21) Application No.1234/DEL/2005 A": the page's own application,
  // which the frame holds against the case's.
  if (common.RegMatch(Trimmed(CellText(outer, 0, 1)), "Application No\\.?\\s*(\\S+)", capture))
    c.SetAppNO(capture);
  if (common.RegMatch(Trimmed(CellText(outer, 2, 0)), "Date of filing of Application :\\s*(.*)", capture))
    c.SetAppDate(Date(capture));
  // The date alone: the blanks after the colon, then up to the next blank.
  if (common.RegMatch(Trimmed(CellText(outer, 2, 1)), "Publication Date :\\s*(\\S+)", capture))
    c.SetPubDate(Date(capture));
  if (common.RegMatch(Trimmed(CellText(outer, 3, 0)), "Title of the invention :\\s*(.*)", capture))
    c.SetName(common.TrimChar(capture, kQuoteSet));
  ReadClassification(common, InnerTable(outer, 4, 0), c);
  ReadParties(common, InnerTable(outer, 4, 1), c);

  const html::Node abstractTable = Required(doc.GetElementById("AutoNumber4"), "AutoNumber4");
  const auto [label, text] = SplitAtBreak(CellText(abstractTable, 0, 0));
  const std::string abstract = common.TrimChar(text ? *text : label, kLineSet);
  c.SetAbstract(IsNoValue(abstract) ? "" : abstract);
}

}  // namespace

std::string CaseAddress(const CaseInfo& c) { return c.AppNO(); }

bool FetchCasePage() {
  if (CaseAddress(ThreadCase()).empty()) return false;
  const std::string number = EncodedAppNO();
  std::string url =
      Address("/patentsearch/GrantedSearch/ReportProjectPopUp.aspx?Appl_No=" + number + "&Pbl_No=&Pat_No=");
  if (!mc::GetHtmlPage(url, "GET", "", "", false, nullptr, false)) return false;
  if (ThreadAdapterState().g_Http->ResponseText().find("Title Of Invention") == std::string::npos) {
    url = Address("/patentsearch/PublishedSearch/publishApplicationNumber.aspx?application_number=" + number);
    if (!mc::GetHtmlPage(url, "GET", "", "", false, nullptr, false)) return false;
  }
  ThreadCase().SetURL(url);
  return true;
}

void ReadCasePage(const html::Document& doc) {
  CaseInfo& c = ThreadCase();
  if (c.URL().find(kGrantedPage) != std::string::npos) {
    ReadGranted(doc, c);
  } else {
    ReadPublished(doc, c);
  }
}

}  // namespace brivo::adapters::inpo
