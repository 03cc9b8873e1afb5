#include "adapters/cn_office/cprs_result_list.h"

#include <memory>
#include <string>

#include "adapters/cn_office/cprs_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/chinese_numbers.h"
#include "engine/text/html_element_item.h"
#include "adapters/frame/required_node.h"

namespace brivo::adapters::cprs {

namespace {

constexpr std::string_view kNumberPattern = "申请号: *(.*?) ";
constexpr std::string_view kDatePattern = "申请日:(.*?) ";
constexpr std::string_view kNextText = "下一页";

// The row's number: trimmed, without the check digit after a point.
std::string NumberOf(const std::string& rowText) {
  std::string number;
  ThreadCommon().RegMatch(rowText, kNumberPattern, number);
  number = std::string(TrimBlanks(number));
  if (number.size() >= 2 && number[number.size() - 2] == '.') number.resize(number.size() - 2);
  return number;
}

ResultListSite ResultList() {
  // The text a failed row's log line names: its number, or its date once read.
  const auto captured = std::make_shared<std::string>();
  ResultListSite site;
  site.className = kClass;
  site.notFoundText = "Table Is Nothing";
  site.anchorLabel = "objAnchor";
  site.markRowFailures = true;
  site.findList = [](const html::Document& d) -> std::optional<html::Node> {
    auto list = d.GetElementById("cprsResTable");
    if (list && list->TagName() != "DIV") list.reset();
    return list;
  };
  site.rowAt = [](const html::Document&, const html::Node& list, int32_t index) -> std::optional<html::Node> {
    const com::DictionaryRef rows = modSearch::GetElementsByClassName(list, "search_infor4", "div", false);
    if (index >= static_cast<int32_t>(rows->Count())) return std::nullopt;
    return ElementOf(rows->Items()[static_cast<size_t>(index)]);
  };
  // The row's whole text; its number and date are read from it.
  site.number = [](const html::Node& row) { return row.InnerText(); };
  site.passOver = [](const std::string& rowText) { return !ThreadCommon().RegMatch(rowText, kNumberPattern); };
  site.keyOf = [captured](const std::string& rowText) {
    *captured = NumberOf(rowText);
    return ChineseKey(*captured);
  };
  // A row whose text could not be read names nothing.
  site.failedRowName = [captured](const std::string& rowText) { return rowText.empty() ? std::string() : *captured; };
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetAppNO(NumberOf(r.number)); },
      [captured](ListedRow& r) {
        std::string date;
        if (!ThreadCommon().RegMatch(r.number, kDatePattern, date)) return;
        *captured = date;
        r.tmpP.SetAppDate(modCommon::FormatDate(std::string_view(date), 0));
      },
      [](ListedRow& r) {
        r.tmpP.SetURL(r.page.Read([&](const html::Document&) {
          const html::Node before = Need(r.row.PreviousSibling(), "previousSibling");
          return Need(before.GetElementsByTagName("A").Item(0), "A").Search();
        }));
      },
      [](ListedRow& r) { SetTypeAndCountry(r.tmpP, r.tmpP.AppNO()); },
  };
  site.nextControl = [](const html::Document& d) -> std::optional<html::Node> {
    const html::NodeList links = Need(d.GetElementById("pageNav"), "pageNav").GetElementsByTagName("A");
    for (int32_t k = links.Length() - 1; k >= 0; --k)
      if (links.Item(k)->InnerText() == kNextText) return links.Item(k);
    return std::nullopt;
  };
  return site;
}

}  // namespace

void GetIPList_ResultList(WalkPacing& pacing) { WalkResultList(ResultList(), pacing); }

}  // namespace brivo::adapters::cprs
