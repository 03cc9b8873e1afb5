#include "adapters/cn_office/pss_assistant_tools.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "adapters/cn_office/pss_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/required_node.h"
#include "adapters/frame/work_item.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::pss {
namespace mc = modCommon;

namespace {

constexpr const char* kTabs =
    "showCognationInfoAC!showCognationList,showQuotationLiteraAC!showAllLitera,showCompareLiteraAC!showCompareLitera,"
    "searchLawStateAC!showResultListLawState,showProposerBasicInfoAC";

// Sends the tool's tab request; its answer goes into g_HtmlDoc.
bool AskTool(const char* option, const char* action, const char* level) {
  const com::DictionaryRef keys = CaseKeys();
  const std::string body = "assistantDTO.nrdAn=" + KeyOf(*keys, "nrdAn") + "&assistantDTO.nrdPn=" +
                           KeyOf(*keys, "nrdPn") + "&assistantDTO.appSn=" + KeyOf(*keys, "appSn") +
                           "&assistantDTO.pnSn=" + KeyOf(*keys, "pnSn") + "&option=" + option +
                           "&urlArray=" + FireOnceTimers::URLEncode(kTabs) +
                           "&actionUrl=" + FireOnceTimers::URLEncode(action) + "&wee.bizlog.modulelevel=" + level;
  return mc::GetHtmlPage(Address("/sipopublicsearch/search/showAssistantTools-showAssistantTools.shtml"), "POST", body,
                         "", true, nullptr, false);
}

std::optional<html::Node> FirstTable(const html::Node& element) { return element.GetElementsByTagName("TABLE").Item(0); }

// A cell's text, trimmed of blanks; error 91 when the row has no such cell.
std::string CellText(const html::Node& row, int32_t index) {
  const auto cell = row.Cells().Item(index);
  if (!cell) com::Raise(com::kErrObjectNotSet, "cell");
  return std::string(TrimBlanks(cell->InnerText()));
}

// The given cells joined by tabs.
std::string Line(const html::Node& row, std::initializer_list<int32_t> cells) {
  std::string line;
  bool first = true;
  for (const int32_t cell : cells) {
    if (!first) line += "\t";
    first = false;
    line += CellText(row, cell);
  }
  return line;
}

// The lines of rows 2 to n-2 with more than minCells cells; the header line
// (row 0) in front when any was taken. lastBreak: every line ends with CRLF.
std::string CountedLines(const html::Node& table, std::initializer_list<int32_t> cells, int32_t minCells,
                         bool lastBreak, const std::function<bool(const html::Node&)>& take = {}) {
  const html::NodeList rows = table.Rows();
  std::vector<std::string> lines;
  for (int32_t i = 2; i <= rows.Length() - 2; ++i) {
    const html::Node row = *rows.Item(i);
    if (row.Cells().Length() <= minCells || (take && !take(row))) continue;
    lines.push_back(Line(row, cells));
  }
  if (lines.empty()) return {};
  std::string text = Line(*rows.Item(0), cells) + "\r\n";
  for (std::size_t i = 0; i < lines.size(); ++i)
    text += lines[i] + (lastBreak || i + 1 < lines.size() ? "\r\n" : "");
  return text;
}

void TableMissing(int32_t lngCurWork, std::string_view member) { ParsingFormat(lngCurWork, member, kClassName); }

}  // namespace

void DownLawStatus(int32_t lngCurWork) {
  if (!AskTool("3", "searchLawStateAC!showResultListLawState", "0200608")) return;
  const auto content = ThreadHtmlDoc().GetElementById("tabContentDIV");
  if (!content) return;
  const auto table = FirstTable(*content);
  if (!table) return TableMissing(lngCurWork, "DownLawStatus");
  CaseInfo& c = ThreadCase();
  const html::NodeList rows = table->Rows();
  const int32_t n = rows.Length();
  std::string list = Line(Need(rows.Item(0), "row"), {0, 1, 2, 3}) + "\r\n";
  for (int32_t i = 1; i <= n - 2; ++i) {
    const html::Node row = Need(rows.Item(i), "row");
    if (row.Cells().Length() > 2) list += Line(row, {0, 1, 2, 3}) + "\r\n";
  }
  c.SetLawStatusList(text::Left(list, 1000));
  // The last status is the row before the table's closing row.
  if (n - 2 >= 1 && Need(rows.Item(n - 2), "row").Cells().Length() > 2) {
    const html::Node last = Need(rows.Item(n - 2), "row");
    c.SetLawStatus(TrimAny(CellText(last, 2), {" ", "\r", "\n"}));
    c.SetLawStatusBeginDate(mc::FormatDate(std::string_view(CellText(last, 1)), 0));
  }
  mc::SetWorkDone(lngCurWork);
}

void DownFamily(int32_t lngCurWork) {
  if (!AskTool("0", "showCognationInfoAC!showCognationList", "0200605")) return;
  const auto grid = ThreadHtmlDoc().GetElementById("grid");
  if (!grid) return TableMissing(lngCurWork, "DownPatentFamily");
  CaseInfo& c = ThreadCase();
  const std::string appNO = c.AppNO();
  // The case itself is left out.
  const std::string family = CountedLines(*grid, {1, 2}, 2, true,
                                          [&](const html::Node& row) { return CellText(row, 1) != appNO; });
  c.SetFamily(text::Left(family, 1000));
  mc::SetWorkDone(lngCurWork);
}

void DownCitations(int32_t lngCurWork) {
  if (!AskTool("1", "showQuotationLiteraAC!showAllLitera", "0200606")) return;
  const html::Document& answer = ThreadHtmlDoc();
  CaseInfo& c = ThreadCase();
  if (const auto patents = answer.GetElementById("paLiteraDiv")) {
    const auto table = FirstTable(*patents);
    if (!table) return TableMissing(lngCurWork, "DownDownPatentCiting");
    c.SetCited(CountedLines(*table, {2, 3}, 3, false));
  }
  if (const auto others = answer.GetElementById("nplLiteraDiv")) {
    const auto table = FirstTable(*others);
    if (!table) return TableMissing(lngCurWork, "DownDownPatentCiting");
    c.SetOthCited(CountedLines(*table, {1}, 1, false));
  }
  const auto citing = answer.GetElementById("citLiteraDiv");
  if (citing) {
    const auto table = FirstTable(*citing);
    if (!table) return TableMissing(lngCurWork, "DownDownPatentCiting");
    c.SetCitedBy(CountedLines(*table, {2, 3}, 3, false));
  }
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters::pss
