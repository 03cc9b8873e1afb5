#include "adapters/us_commonwealth/in_po_status.h"

#include <string>

#include "adapters/frame/work_item.h"
#include "adapters/us_commonwealth/in_po_site.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::inpo {
namespace mc = modCommon;

namespace {

constexpr const char* kSearchPage = "/patentsearch/Search/index.aspx";
constexpr const char* kStatusField = "ctl00$ContentPlaceHolder1$TCVariousSearch$TPApplicationStatus$";
constexpr std::size_t kStatusListLength = 1000;

// "name=value" of a hidden form-state field of the search page, encoded.
std::string FormState(const html::Document& page, const char* id) {
  const auto field = page.GetElementById(id);
  if (!field) com::Raise(com::kErrObjectNotSet, id);
  return FireOnceTimers::URLEncode(field->GetAttribute("name").value_or("")) + "=" +
         FireOnceTimers::URLEncode(field->Value());
}

// The table after the panel's "Application Status" heading; none when the
// panel has no such heading or it is the panel's last table.
std::optional<html::Node> StatusTable(const html::Node& panel) {
  const html::NodeList tables = panel.GetElementsByTagName("TABLE");
  for (int32_t i = 0; i < tables.Length(); ++i) {
    if (tables.Item(i)->InnerText() != "Application Status") continue;
    if (i == tables.Length() - 1) return std::nullopt;
    const auto next = tables.Item(i)->NextSibling();
    if (!next) com::Raise(com::kErrObjectNotSet, "nextSibling");
    return next;
  }
  return std::nullopt;
}

void ReadStatus(const html::Node& table, CaseInfo& c) {
  if (table.Rows().Length() > 1) {
    c.SetLawStatusList("");
    const std::string status(TrimBlanks(CellText(table, 1, 1)));
    const std::string date = CellText(table, 0, 1);
    c.SetLawStatus(status);
    c.SetLawStatusBeginDate(mc::FormatDate(std::string_view(date), 1));
    c.SetLawStatusList(status + "\t" + std::string(TrimBlanks(date)) + "\r\n");
  }
  c.SetLawStatusList(text::Left(c.LawStatusList(), kStatusListLength));
}

}  // namespace

void DownApplicationStatus(int32_t lngCurWork) {
  if (!mc::GetHtmlPage(Address(kSearchPage), "GET", "", "", true, nullptr, false)) {
    FetchFailed(lngCurWork);
    return;
  }
  const html::Document& search = ThreadHtmlDoc();
  const std::string body = FormState(search, "__EVENTVALIDATION") + "&" + FormState(search, "__VIEWSTATE") + "&" +
                           kStatusField + "applicationNumber=" + EncodedAppNO() + "&" + kStatusField +
                           "getDetail=Submit";
  if (!mc::GetHtmlPage(Address(kSearchPage), "POST", body, "", true, nullptr, false)) {
    FetchFailed(lngCurWork);
    return;
  }
  const auto panel = ThreadHtmlDoc().GetElementById("ContentPlaceHolder1_TCVariousSearch_TPApplicationStatus_panelReport");
  if (panel) {
    if (const auto table = StatusTable(*panel)) ReadStatus(*table, ThreadCase());
  }
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters::inpo
