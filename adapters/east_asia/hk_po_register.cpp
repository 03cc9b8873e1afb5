/*
 * Fetches a record of the Hong Kong register and copies its fields into the current case.
 * FetchBasePage comes first: it loads the case's URL, finds the "main" frame in the response and
 * loads that page, which DownBasicInf and DownLawStatus then parse through mc::HtmlDoc().
 * DownBasicInf is driven by a table that gives the cell, case column and conversion for each
 * label. GetPubNoTable stands apart from this and serves the walk over result lists.
 */
#include "adapters/east_asia/hk_po_register.h"

#include <string_view>

#include "adapters/east_asia/east_asia_pages.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/replace_text.h"
#include "bll/case_hosts.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters::hkpo {
namespace mc = modCommon;
using eastasia::CellText;

namespace {

// Written without a trailing slash, because the paths appended to the host begin with one.
constexpr HostSetting kHKPORegister{"HKPORegister", "http://esearch.ipd.gov.hk"};

// Where the value stands relative to its label in cell 2: in cell 4 or cell 3 of the same row, or
// in cell 2 of the row below.
enum class Source { kCell4, kNextRow, kCell3 };
// How Write converts the text before storing it. kText stores it as read, and kRegNO stores it as
// read but may fill PubNO as well.
enum class Rule { kText, kPubNO, kRegNO, kDate, kCaseType, kPriority, kFirstPublication };

// The label has to equal the cell text in full, both languages included; column is the property
// name passed to SetProperty.
struct Label {
  std::string_view label;
  Source source;
  std::string_view column;
  Rule rule;
};

// RegDate and RegNO are each fed by two labels, so when a record shows both, the lower row
// overwrites the upper one.
const Label kLabels[] = {
    {"申請編號 Application No.", Source::kCell4, "AppNO", Rule::kText},
    {"發表編號 Publication No.", Source::kCell4, "PubNO", Rule::kPubNO},
    {"註冊日期 Date of Registration", Source::kCell4, "RegDate", Rule::kDate},
    {"專利編號 Patent No.", Source::kCell4, "RegNO", Rule::kRegNO},
    {"註冊編號 Registration No.", Source::kCell4, "RegNO", Rule::kRegNO},
    {"類別 Type", Source::kCell4, "CaseTypeID", Rule::kCaseType},
    {"提交日期 Filing date", Source::kCell4, "AppDate", Rule::kDate},
    {"發明名稱 Title", Source::kNextRow, "Name", Rule::kText},
    {"申請人 Applicant", Source::kNextRow, "Applicant", Rule::kText},
    {"分類 Classified to", Source::kCell4, "IntClass", Rule::kText},
    {"聲稱享有的優先權 Priority claimed", Source::kCell3, "Priority", Rule::kPriority},
    {"專利說明書首次發表日期 Date of first publication", Source::kCell4, "PubDate", Rule::kFirstPublication},
    {"國際發表編號 International Publication No.", Source::kCell4, "IntPubNO", Rule::kText},
    {"國際發表日期 International Publication Date", Source::kCell4, "IntPubDate", Rule::kDate},
    {"國際申請編號 International Application No.", Source::kCell4, "IntAppNO", Rule::kText},
    {"國際申請提交日期 International Application Filing Date", Source::kCell4, "IntAppDate", Rule::kDate},
    {"發明人 Inventor", Source::kNextRow, "Inventor", Rule::kText},
    {"送達地址 Address for Service", Source::kNextRow, "Agent", Rule::kText},
    {"代理人地址 Agent's Address", Source::kNextRow, "Agency", Rule::kText},
    {"批予專利日期 Patent grant date", Source::kCell4, "RegDate", Rule::kDate},
};

// "HK1234567" becomes "1234567"; a number without the prefix is returned unchanged.
std::string WithoutHK(const std::string& number) { return number.starts_with("HK") ? number.substr(2) : number; }

void Write(const Label& label, std::string value, CaseInfo& c) {
  switch (label.rule) {
    case Rule::kText:
      break;
    case Rule::kPubNO:
      value = WithoutHK(value);
      break;
    case Rule::kRegNO:
      // The registration number stands in for a missing publication number. A publication row
      // further down still replaces it, because kPubNO stores its value unconditionally. RegNO
      // itself keeps any "HK" prefix.
      if (c.PubNO().empty()) c.SetPubNO(WithoutHK(value));
      break;
    case Rule::kDate:
      value = mc::FormatDate(value, 0);
      break;
    case Rule::kCaseType:
      // The Chinese word is searched for inside the cell text, so the rest of the text does not
      // matter; a type with neither word becomes "99".
      value = value.find("標準") != std::string::npos   ? "2"
              : value.find("短期") != std::string::npos ? "3"
                                                        : "99";
      break;
    case Rule::kPriority:
      value = ReplaceText(value, ":", "");
      break;
    case Rule::kFirstPublication:
      // Keeps what stands before the first slash, so "12-05-2004/X" is cut to "12-05-2004" before
      // formatting. Without a slash, find returns npos and the whole text stays.
      value = value.substr(0, value.find('/'));
      value = mc::FormatDate(value, 0);
      break;
  }
  c.SetProperty(label.column, com::Variant(value));
}

// The record table: the second table of the record page.
std::optional<html::Node> RecordTable() { return mc::HtmlDoc().GetElementsByTagName("TABLE").Item(1); }

void NoRecordTable(int32_t lngCurWork, std::string_view member) {
  AdapterState& s = ThreadAdapterState();
  mc::AddErrInfo(lngCurWork, s.Err_ParsingFormat);
  runtime::Log(ThreadCommon().GetErrString1(ThreadCase().ErrInfo() + "ID:" + s.g_strQueryOrIPID, member, kClassName));
}

}  // namespace

std::string SearchPage() { return CaseServer(kHKPORegister) + "/patent/search/fssr01100_main.jsp"; }
std::string DocumentPdfPrefix() { return CaseServer(kHKPORegister) + "/patent/pdf/"; }

std::string CaseAddress(const CaseInfo& c) { return c.URL(); }

bool FetchBasePage() {
  const std::string url = CaseAddress(ThreadCase());
  // The fetch depends on the stored URL; there is no fallback that searches by number.
  if (url.empty()) return false;
  if (!mc::GetHtmlPage(url, "GET", "", "", false, nullptr, false)) return false;
  // Matches the raw response text, not the parsed document, and expects src directly followed by
  // name="main" and a space.
  const auto main = eastasia::FirstGroup(eastasia::LastResponseText(), "\\<frame.*?src=\"(.*?)\" name=\"main\" .*?\\>");
  if (!main) return false;
  // The frame address may be relative, so it is resolved against the outer page's URL.
  return mc::GetHtmlPage(eastasia::FullUrl(*main, url), "GET", "", "", false, nullptr, false);
}

void DownBasicInf(int32_t lngCurWork, bool& result) {
  const auto table = RecordTable();
  // On this path result keeps the value the caller gave it; the error is recorded under the work
  // bit.
  if (!table) {
    NoRecordTable(lngCurWork, "DownBasicInf");
    return;
  }
  CaseInfo& c = ThreadCase();
  const html::NodeList rows = table->Rows();
  for (int32_t r = 6; r < rows.Length(); ++r) {
    const html::Node row = *rows.Item(r);
    if (row.Cells().Length() <= 3) continue;
    // A row whose label is not in the table is skipped without an error.
    const std::string label = CellText(row, 2);
    for (const Label& l : kLabels) {
      if (label != l.label) continue;
      switch (l.source) {
        case Source::kCell4:
          Write(l, CellText(row, 4), c);
          break;
        case Source::kNextRow:
          Write(l, CellText(eastasia::RowOf(*table, r + 1), 2), c);
          break;
        case Source::kCell3:
          Write(l, CellText(row, 3), c);
          break;
      }
      // Ends the search through the labels after a match; the breaks above only leave the switch.
      break;
    }
  }
  c.SetCountryCode("HK");
  result = FinishBasicInf(lngCurWork);
}

void DownLawStatus(int32_t lngCurWork) {
  const auto table = RecordTable();
  if (!table) {
    NoRecordTable(lngCurWork, "DownLawStatus");
    return;
  }
  const html::NodeList rows = table->Rows();
  // The status stands in the last row but one, so index 8 in a table of 10 rows, and is taken only
  // when that row has three cells.
  if (const auto row = rows.Item(rows.Length() - 2); row && row->Cells().Length() == 3) {
    const auto inner = row->Cells().Item(1)->GetElementsByTagName("TABLE").Item(0);
    if (!inner) com::Raise(com::kErrObjectNotSet, "TABLE");
    const html::Node first = eastasia::RowOf(*inner, 0);
    // A record without a status line is not an error: the list stays as it was and the work is
    // still marked done.
    if (CellText(first, 0).starts_with("狀況")) ThreadCase().SetLawStatusList(CellText(first, 1));
  }
  mc::SetWorkDone(lngCurWork);
}

std::optional<html::Node> GetPubNoTable(const html::Document& doc) {
  for (const html::Node& table : doc.GetElementsByTagName("TABLE")) {
    const html::NodeList rows = table.Rows();
    if (rows.Length() < 2) continue;
    std::string label;
    // Two layouts are known: a four-cell second row holding the label, or a three-cell first row
    // holding it as a column heading. The first row is tried only when the second does not have
    // four cells.
    if (rows.Item(1)->Cells().Length() == 4) {
      label = rows.Item(1)->Cells().Item(1)->InnerText();
      if (label == "Publication Number: " || label == "發表編號: ") return table;
    } else if (rows.Item(0)->Cells().Length() == 3) {
      label = rows.Item(0)->Cells().Item(1)->InnerText();
      if (label == "Publication No." || label == "發表編號") return table;
    }
  }
  return std::nullopt;
}

}  // namespace brivo::adapters::hkpo
