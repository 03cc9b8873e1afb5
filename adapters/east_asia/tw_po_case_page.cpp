#include "adapters/east_asia/tw_po_case_page.h"

#include "adapters/east_asia/east_asia_pages.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/required_node.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/replace_text.h"
#include "adapters/frame/pages.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters::twpo {
namespace mc = modCommon;
using eastasia::FirstGroup;

namespace {

// The detail page becomes the case's base page.
void WriteBasePage(const std::string& text, const std::string& url) {
  PageDocument& doc = ThreadAdapterState().g_Doc;
  if (!std::holds_alternative<html::Document>(doc)) doc = html::Document();
  std::get<html::Document>(doc).Write(text, url);
}

std::string WithoutCrLf(const std::string& text) { return ReplaceText(text, "\r\n", ""); }

// A label or header: the cell's trimmed text without line breaks.
std::string LabelOf(const html::Node& row, int32_t cell) { return WithoutCrLf(eastasia::CellText(row, cell)); }

// The case-status table of the Chinese detail page.
void ReadCaseStatus(const html::Node& cell, CaseInfo& c) {
  const auto table = cell.GetElementsByTagName("TABLE").Item(0);
  if (!table || table->Rows().Length() <= 1) return;
  const html::Node header = eastasia::RowOf(*table, 0);
  const html::Node first = eastasia::RowOf(*table, 1);
  for (int32_t k = 0; k < header.Cells().Length(); ++k) {
    const std::string name = LabelOf(header, k);
    if (name == "狀態異動日期") {
      std::string date = eastasia::CellText(first, k);
      c.SetLawStatusBeginDate(mc::FormatDate(date, 0));
    } else if (name == "狀態異動資料") {
      c.SetLawStatus(eastasia::CellText(first, k));
    }
  }
  std::string list;
  for (const html::Node& row : table->Rows()) {
    for (int32_t k = 0; k < row.Cells().Length(); ++k) list += LabelOf(row, k) + "\t";
    list += "\r\n";
  }
  c.SetLawStatusList(list);
}

void Write(const DetailLabel& label, const html::Node& valueCell, CaseInfo& c) {
  std::string value = eastasia::TrimChars(valueCell.InnerText(), " \r\n");
  switch (label.rule) {
    case Rule::kText:
      break;
    case Rule::kUpToBlank:
      value = value.substr(0, value.find(' '));
      break;
    case Rule::kDate:
      value = mc::FormatDate(value, 0);
      break;
    case Rule::kDateAndReg:
      value = mc::FormatDate(value, 0);
      c.SetRegDate(value);
      break;
    case Rule::kRegAndDate:
      c.SetRegDate(c.PubDate());
      break;
    case Rule::kCaseStatus:
      ReadCaseStatus(valueCell, c);
      mc::SetWorkDone(wtDownLawStatus);
      return;
  }
  c.SetProperty(label.column, com::Variant(value));
}

}  // namespace

std::string CaseTypeOf(const std::string& appNO) {
  if (appNO.size() < 4) return "99";
  switch (appNO[3]) {
    case '1':
      return "2";
    case '2':
      return "3";
    case '3':
      return "4";
    default:
      return "99";
  }
}

std::optional<html::Node> GetDetailTable(const Profile& profile, const html::Document& doc) {
  for (const html::Node& table : doc.GetElementsByTagName("TABLE"))
    if (table.Rows().Length() > profile.detailRowsAbove) return table;
  return std::nullopt;
}

std::optional<html::Node> GetResultTable(const Profile& profile, const html::Document& doc) {
  for (const html::Node& table : doc.GetElementsByTagName("TABLE")) {
    const auto row = table.Rows().Item(0);
    const auto cell = row ? row->Cells().Item(0) : std::nullopt;
    if (cell && cell->InnerText() == profile.resultHeader) return table;
  }
  return std::nullopt;
}

bool FetchBasePage(const Profile& profile, std::string& baseUrl) {
  CaseInfo& c = ThreadCase();
  const auto& site = ThreadAdapterState().g_Site;
  if (!Fetch(site ? site->URL() : std::string())) return false;
  const auto formPage = FirstGroup(eastasia::LastResponseText(), profile.searchLink);
  if (!formPage) return false;
  if (!Fetch(*formPage)) return false;
  ThreadHtmlDoc().Write(eastasia::LastResponseText(), *formPage);
  const auto form = ThreadHtmlDoc().GetElementById("KM");
  if (!form) com::Raise(com::kErrObjectNotSet, "KM");
  const std::string action = form->Action();
  const std::string button = FireOnceTimers::URLEncode(profile.imageButton);
  std::string body;
  if (profile.numberInOverride) {
    const auto fields = com::Dictionary::Create();
    fields->Add(com::Variant("_4_2_T"), com::Variant(c.AppNO()));
    body = modSearch::GetFormPostData(form, fields.get()) + "&" + button + ".x=10&" + button + ".y=10";
  } else {
    body = modSearch::GetFormPostData(form) + "&" + button + ".x=10&" + button + ".y=10" + "&_3_1_X=(" + c.AppNO() +
           ")@AN";
  }
  if (!Fetch(action, "POST", body)) return false;
  std::string address = action;
  if (!profile.announcementSteps) baseUrl = action;
  std::string text = eastasia::LastResponseText();
  if (text.find(" name=JPAGE ") != std::string::npos) {
    ThreadHtmlDoc().Write(text, action);
    const auto table = GetResultTable(profile, ThreadHtmlDoc());
    if (!table) com::Raise(com::kErrObjectNotSet, "objTable");
    std::string first;
    if (table->Rows().Length() > 1) {
      const auto link = Need(eastasia::RowOf(*table, 1).Cells().Item(0), "cell").GetElementsByTagName("A").Item(0);
      if (!link) com::Raise(com::kErrObjectNotSet, "A");
      first = Trimmed(link->GetAttribute("href").value_or(""));
    }
    if (first.empty() || !Fetch(first)) return false;
    address = first;
    if (!profile.announcementSteps) baseUrl = first;
    text = eastasia::LastResponseText();
  }
  if (!profile.announcementSteps) {
    WriteBasePage(text, address);
    return true;
  }
  if (const auto announcement = FirstGroup(text, "公告&nbsp;\\<a href=(.*?) ")) {
    if (!Fetch(*announcement)) return false;
    text = eastasia::LastResponseText();
  }
  const auto detail = FirstGroup(text, "\\<a href='(.*?__)'");
  if (!detail || !Fetch(*detail)) return false;
  baseUrl = *detail;
  WriteBasePage(eastasia::LastResponseText(), *detail);
  return true;
}

void DownBasicInf(const Profile& profile, int32_t lngCurWork, bool& result) {
  const auto table = GetDetailTable(profile, mc::HtmlDoc());
  if (!table) {
    ParsingFormat(lngCurWork, "DownBasicInf", profile.className);
    return;
  }
  CaseInfo& c = ThreadCase();
  for (const html::Node& row : table->Rows()) {
    const std::string label = LabelOf(row, 0);
    // Every row holds its label and its value: one without ends the item.
    const auto cell = row.Cells().Item(1);
    if (!cell) com::Raise(com::kErrObjectNotSet, "cell");
    for (const DetailLabel& l : profile.labels) {
      if (label != l.label) continue;
      Write(l, *cell, c);
      break;
    }
  }
  c.SetCountryCode("TW");
  c.SetCaseTypeID(CaseTypeOf(c.AppNO()));
  result = FinishBasicInf(lngCurWork);
}

void DownAbstractPic(const std::string& baseUrl, int32_t lngCurWork) {
  std::string address;
  for (const char* id : {"g1", "g2"}) {
    const auto element = mc::HtmlDoc().GetElementById(id);
    const auto img = element ? element->GetElementsByTagName("IMG").Item(0) : std::nullopt;
    const std::string src = img ? img->GetAttribute("src").value_or("") : std::string();
    if (!src.empty()) address = eastasia::FullUrl(src, baseUrl);
    if (!address.empty()) break;
  }
  mc::DownAbstractPic(address, lngCurWork, "", "GET", "", nullptr);
}

}  // namespace brivo::adapters::twpo
