#include "adapters/east_asia/tw_po_lists.h"

#include <memory>

#include "adapters/east_asia/east_asia_pages.h"
#include "adapters/east_asia/tw_po_case_page.h"
#include "adapters/frame/pages.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters::twpo {

namespace {

std::string KeyOf(const std::string& number) { return "TW" + number; }

std::vector<RowStep> CaseColumns(const std::function<std::string(ListedRow&)>& title) {
  return {
      [](ListedRow& r) { r.tmpP.SetAppNO(r.number); },
      [title](ListedRow& r) {
        if (title) r.tmpP.SetName(title(r));
      },
      [](ListedRow& r) { r.tmpP.SetCountryCode("TW"); },
      [](ListedRow& r) { r.tmpP.SetCaseTypeID(CaseTypeOf(r.number)); },
  };
}

ResultListSite ResultList(const Profile& profile) {
  const auto columns = std::make_shared<eastasia::ListColumns>();
  ResultListSite site;
  site.className = profile.className;
  site.sleepLabel = "GetIPList";
  site.findList = [&profile](const html::Document& d) { return GetResultTable(profile, d); };
  site.takeList = [columns](const html::Node& table) {
    *columns = eastasia::HeaderColumns(
        table, [](const html::Node& cell) { return Trimmed(cell.InnerText()); },
        {"申請號", "Application Number"}, {"專利名稱", "Title"});
    return columns->number != 0;
  };
  site.rowAt = [](const html::Document&, const html::Node& table, int32_t index) {
    return table.Rows().Item(index + 1);
  };
  site.number = [columns](const html::Node& row) { return eastasia::CellText(row, columns->number); };
  site.keyOf = KeyOf;
  site.columns = CaseColumns([columns](ListedRow& r) -> std::string {
    if (columns->title < 1) return r.tmpP.Name();
    return r.page.Read([&](const html::Document&) { return eastasia::CellText(r.row, columns->title); });
  });
  site.nextControl = [](const html::Document& d) -> std::optional<html::Node> {
    auto next = d.GetElementById("_IMG_次頁");
    if (!next) next = d.GetElementById("_IMG_次頁");
    if (!next || next->Disabled()) return std::nullopt;
    return next;
  };
  return site;
}

// The detail table's row of the label: its value, trimmed.
std::string DetailValue(const Profile& profile, const html::Document& d, std::string_view label) {
  const auto table = GetDetailTable(profile, d);
  if (!table) return {};
  std::string value;
  for (const html::Node& row : table->Rows())
    if (eastasia::CellText(row, 0) == label) value = eastasia::CellText(row, 1);
  return value;
}

DetailSite Detail(const Profile& profile) {
  DetailSite site;
  site.className = profile.className;
  site.numberFirst = [&profile](const html::Document& d) -> std::optional<std::string> {
    std::string number = DetailValue(profile, d, profile.numberLabel);
    if (number.empty()) return std::nullopt;
    return number;
  };
  site.keyOf = KeyOf;
  site.columns = CaseColumns([&profile](ListedRow& r) {
    return r.page.Read([&](const html::Document& d) { return DetailValue(profile, d, profile.titleLabel); });
  });
  return site;
}

}  // namespace

void WalkPage(const Profile& profile, WalkPacing& pacing) {
  const HostPage page(ThreadAdapterState().g_WebBrowserMain);
  const std::optional<std::string> markup = page.Markup();
  if (!markup) return;  // no page to walk
  const std::string& html = *markup;
  if (html.find(" name=JPAGE>") != std::string::npos || html.find(" name=JPAGE ") != std::string::npos) {
    WalkResultList(ResultList(profile), pacing);
  } else if (html.find(" name=KM ") != std::string::npos &&
             (profile.detailMark.empty() || html.find(profile.detailMark) != std::string::npos)) {
    WalkDetail(Detail(profile));
  }
}

}  // namespace brivo::adapters::twpo
