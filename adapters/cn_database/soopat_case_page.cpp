/*
 * Fetches a SooPAT case's detail page, copies its labelled cells into the thread's case and reads
 * the legal status from a second page. FetchCasePage has to succeed first, since DownBasicInf and
 * DownLawStatus both read mc::HtmlDoc(). Cells are recognised by their Chinese label text, so a
 * label worded differently leaves its field as it was, without an error.
 */
#include "adapters/cn_database/soopat_case_page.h"

#include <string>
#include <string_view>

#include "adapters/cn_database/soopat_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::soopat {
namespace mc = modCommon;

namespace {

std::string Date(const std::string& text) { return mc::FormatDate(std::string_view(text), 0); }

// The index counts from 0. A missing cell raises an error, so a row of unexpected shape ends the
// step and is not stored as an empty value.
html::Node CellOf(const html::Node& row, int32_t index) {
  const auto cell = row.Cells().Item(index);
  if (!cell) com::Raise(com::kErrObjectNotSet, "cell");
  return *cell;
}

// The texts of the cell's links joined by ";".
std::string LinkTexts(const html::Node& cell) {
  std::string joined;
  // A flag, not a test for empty text, decides on the separator, so an empty first link still
  // counts: the texts "" and "B" give ";B". A cell without links gives an empty string.
  bool first = true;
  for (const html::Node& a : cell.GetElementsByTagName("A")) {
    joined += (first ? "" : ";") + a.InnerText();
    first = false;
  }
  return joined;
}

// Only the last cell of a row is looked at. It holds both label and value: the label is its first
// child, the value either the cell's text or the texts of its links.
void ReadDataTable(const html::Node& table, CaseInfo& c) {
  for (const html::Node& row : table.Rows()) {
    const html::NodeList cells = row.Cells();
    const auto cell = cells.Item(cells.Length() - 1);
    if (!cell) continue;
    // The label element that opens the cell.
    const auto opener = cell->FirstChild();
    if (!opener) com::Raise(com::kErrObjectNotSet, "label");
    const std::string label = Trimmed(opener->InnerText());
    // The whole label is compared, full-width colon included, so "分类号：" does not also catch
    // "主分类号：".
    if (label == "摘要：") c.SetAbstract(mc::GetCellText(cell));
    if (label == "地址：") c.SetApplicantAddress(mc::GetCellText(cell));
    if (label == "申请人：") c.SetApplicant(LinkTexts(*cell));
    if (label == "发明(设计)人：") c.SetInventor(LinkTexts(*cell));
    if (label == "主分类号：") c.SetNatClass(LinkTexts(*cell));
    if (label == "分类号：") c.SetIntClass(LinkTexts(*cell));
  }
}

void ReadOtherInformation(korm::clsCommonMain& common, const html::Node& table, CaseInfo& c) {
  for (const html::Node& row : table.Rows()) {
    const std::string label = Trimmed(CellOf(row, 0).InnerText());
    if (label.empty()) continue;
    // Read only once a label has matched, so a row with an unknown label may lack a second cell
    // without raising an error.
    const auto value = [&] { return CellOf(row, 1).InnerText(); };
    if (label == "主权项") c.SetClaims(Trimmed(value()));
    if (label == "公开号") c.SetPubNO(Trimmed(value()));
    if (label == "公开日") c.SetPubDate(Date(value()));
    if (label == "专利代理机构") c.SetAgency(Trimmed(value()));
    if (label == "代理人") c.SetAgent(Trimmed(value()));
    if (label == "颁证日") c.SetRegDate(Date(value()));
    if (label == "优先权") c.SetPriority(Trimmed(value()));
    if (label == "进入国家日期") c.SetEnterCountryDate(Date(value()));
    if (label == "国际申请") {
      const std::string text = Trimmed(value());
      if (text.empty()) continue;
      std::string number, date;
      // "PCT/CN2010/000001 2010.1.5" gives the number "PCT/CN2010/000001" and the date "2010.1.5".
      // Text without a date at its end is stored whole as the number.
      if (common.RegMatch(text, "(.*) (\\d{1,4}\\.\\d{1,2}\\.\\d{1,2})", number, date)) {
        c.SetIntAppNO(Trimmed(number));
        c.SetIntAppDate(Date(Trimmed(date)));
      } else {
        c.SetIntAppNO(text);
      }
    }
    if (label == "国际公布") {
      const std::string text = Trimmed(value());
      if (text.empty()) continue;
      std::string number, language, date;
      // The first group is greedy, so the language is the single word before the date: "WO
      // 2010/000001 EN 2010.7.8" gives "WO 2010/000001", "EN" and "2010.7.8".
      if (common.RegMatch(text, "(.*) (.*) (\\d{1,4}\\.\\d{1,2}\\.\\d{1,2})", number, language, date)) {
        c.SetIntPubNO(Trimmed(number));
        c.SetIntPubLan(Trimmed(language));
        c.SetIntPubDate(Date(Trimmed(date)));
      } else {
        c.SetIntPubNO(text);
      }
    }
  }
}

std::string ReplacedLineBreaks(std::string text) {
  // Each pair becomes one blank, and the search goes on just behind it: "A\r\nB" becomes "A B".
  for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1)) text.replace(at, 2, " ");
  return text;
}

}  // namespace

std::string CaseAddress(const CaseInfo& c) { return c.URL(); }

bool FetchCasePage() {
  const std::string path = CaseAddress(ThreadCase());
  // Without a path the request would go to the bare server root and bring a page that is not the
  // case's.
  if (path.empty()) return false;
  const std::string url = ServerRoot() + path;
  LogDebugLine(": GetBasePage: strUrl: " + url);
  return mc::GetHtmlPage(url, "GET", "", "", false, nullptr, false);
}

// The work is reported as a parsing failure when the "upbox" block is missing; result then keeps
// the caller's value. Within the block each part is optional, and a missing one leaves its fields
// alone.
void DownBasicInf(int32_t lngCurWork, bool& result) {
  const auto head = FirstOfClass(mc::HtmlDoc(), "upbox", "div");
  if (!head) {
    ParsingFormat(lngCurWork, "DownBasicInf", kClassName);
    return;
  }
  korm::clsCommonMain& common = ThreadCommon();
  CaseInfo& c = ThreadCase();
  if (const auto title = FirstOfClass(*head, "detailtitle", "span")) {
    if (const auto h1 = title->GetElementsByTagName("h1").Item(0)) c.SetName(mc::GetCellText(h1));
    if (const auto i = title->GetElementsByTagName("i").Item(0)) {
      std::string number, date;
      if (common.RegMatch(i->InnerText(), "申请号：(.*?)申请日：(.*)", number, date)) {
        c.SetAppNO(Trimmed(number));
        c.SetAppDate(Date(date));
      }
    }
  }
  if (const auto table = FirstOfClass(*head, "datainfo", "table")) ReadDataTable(*table, c);
  for (const html::Node& ul : head->GetElementsByTagName("ul")) {
    // The heading is a list of its own, and the table it belongs to is the element right after it.
    // The loop ends at the first such heading, with or without a table.
    if (TrimBlanks(ul.InnerText()) != "其他信息") continue;
    if (const auto table = ul.NextSibling()) ReadOtherInformation(common, *table, c);
    break;
  }
  // Comes after the reading, because type and country are derived from the application number set
  // above.
  SetTypeAndCountry(c, c.AppNO());
  result = FinishBasicInf(lngCurWork);
}

void DownLawStatus(int32_t lngCurWork) {
  const auto root = mc::HtmlDoc().DocumentElement();
  std::string path;
  // The address is the argument of the first openlegalwindow('...'); in the page's markup. A page
  // without that call has no status to fetch, so the work counts as done, not as failed.
  if (!root || !ThreadCommon().RegMatch(root->InnerHTML(), "openlegalwindow\\('(.*?)'\\);", path)) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  // The server root is joined without a separator, so "/a/b" has to become "a/b".
  if (!path.empty() && path[0] == '/') path.erase(0, 1);
  if (!mc::GetHtmlPage(ServerRoot() + path, "GET", "", "", true, nullptr, false)) {
    FetchFailedAs(lngCurWork, ThreadAdapterState().Err_GetHtmlPageSend);
    return;
  }
  // The status page is read from g_HtmlDoc, apart from the detail page in mc::HtmlDoc().
  auto& scratch = ThreadAdapterState().g_HtmlDoc;
  if (!scratch) com::Raise(com::kErrObjectNotSet, "g_HtmlDoc");
  if (const auto table = scratch->GetElementById("PatentContentTable")) {
    CaseInfo& c = ThreadCase();
    // Cleared only once the table is found: a page without it leaves the stored status alone,
    // while a table without announcements empties it.
    c.SetLawStatus("");
    c.SetLawStatusBeginDate("");
    std::string list;
    const html::NodeList rows = table->Rows();
    for (int32_t i = 0; i < rows.Length(); ++i) {
      const html::Node row = *rows.Item(i);
      // An announcement starts at the row with this label, which holds the date in cell 1 and the
      // status in cell 3. Its information stands two rows further down, so a label in row 0 is
      // completed by row 2; other rows are passed over.
      if (CellOf(row, 0).InnerText() != "法律状态公告日") continue;
      // An empty list marks the first announcement on the page. That one gives the case its
      // current status and date, and its turn also writes the heading line.
      if (list.empty()) {
        c.SetLawStatus(Trimmed(CellOf(row, 3).InnerText()));
        c.SetLawStatusBeginDate(Date(CellOf(row, 1).InnerText()));
        list = "法律状态公告日\t法律状态类型\t法律状态信息";
      }
      list += "\r\n" + Trimmed(CellOf(row, 1).InnerText()) + "\t" + Trimmed(CellOf(row, 3).InnerText()) + "\t";
      const auto information = rows.Item(i + 2);
      if (!information) com::Raise(com::kErrObjectNotSet, "row");
      // A row with a single cell has no information text; the line then ends with its tab, and the
      // third column stays empty.
      if (information->Cells().Length() > 1)
        list += Trimmed(ReplacedLineBreaks(CellOf(*information, 1).InnerText()));
    }
    // The list is cut to its first 1000 characters, which may fall within a line.
    c.SetLawStatusList(text::Left(list, 1000));
  }
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters::soopat
