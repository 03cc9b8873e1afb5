#include "adapters/east_asia/kr_po_result_list.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "adapters/east_asia/east_asia_pages.h"
#include "adapters/east_asia/kr_po_case_page.h"
#include "engine/adapter_runtime.h"
#include "adapters/frame/text_forms.h"
#include "adapters/frame/pages.h"

namespace brivo::adapters::krpo {

namespace {

std::string HeaderText(const html::Node& cell) {
  return Lower(eastasia::TrimChars(cell.InnerText(), " \r\n"));
}

html::Node NumberLink(const html::Node& row, int32_t column) {
  const auto cell = row.Cells().Item(column);
  const auto link = cell ? cell->GetElementsByTagName("A").Item(0) : std::nullopt;
  if (!link) com::Raise(com::kErrObjectNotSet, "A");
  return *link;
}

ResultListSite Site() {
  const auto columns = std::make_shared<eastasia::ListColumns>();
  ResultListSite site;
  site.className = kClassName;
  site.sleepLabel = "GetIPList_NavList";
  site.findList = [](const html::Document& d) -> std::optional<html::Node> {
    const auto area = d.GetElementById("PrintArea");
    if (!area) return std::nullopt;
    return area->GetElementsByTagName("TABLE").Item(0);
  };
  site.takeList = [columns](const html::Node& table) {
    *columns = eastasia::HeaderColumns(table, HeaderText, {"application no."}, {"title of invention"});
    return columns->number != 0;
  };
  site.rowAt = [](const html::Document&, const html::Node& table, int32_t index) {
    return table.Rows().Item(index + 1);
  };
  site.number = [columns](const html::Node& row) {
    return Trimmed(NumberLink(row, columns->number).InnerText());
  };
  site.keyOf = [](const std::string& number) { return "KR" + number; };
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetAppNO(r.number); },
      [](ListedRow& r) { r.tmpP.SetURL(clsBllMain::KRPOSearchBody(r.number)); },
      [columns](ListedRow& r) {
        if (columns->title < 1) return;
        r.tmpP.SetName(r.page.Read([&](const html::Document&) { return eastasia::CellText(r.row, columns->title); }));
      },
      [](ListedRow& r) { r.tmpP.SetCountryCode("KR"); },
      [](ListedRow& r) { r.tmpP.SetCaseTypeID(CaseTypeOf(r.number)); },
  };
  site.nextControl = [](const html::Document& d) -> std::optional<html::Node> {
    const auto current = eastasia::FirstGroup(PageHtml(d), "\\<SPAN class=paging_this>(.*?)\\</SPAN\\>");
    if (!current) return std::nullopt;
    const std::string wanted =
        "javascript:SetPage('" + std::to_string(com::Variant(*current).ToInt32() + 1) + "')";
    for (const html::Node& a : d.GetElementsByTagName("A"))
      if (modCommon::TrimNone(a.GetAttribute("href").value_or("")) == wanted) return a;
    return std::nullopt;
  };
  return site;
}

}  // namespace

void WalkResultList(WalkPacing& pacing) { adapters::WalkResultList(Site(), pacing); }

}  // namespace brivo::adapters::krpo
