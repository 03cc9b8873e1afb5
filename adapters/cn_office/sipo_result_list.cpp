#include "adapters/cn_office/sipo_result_list.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "adapters/cn_office/sipo_site.h"
#include "adapters/frame/case_objects.h"
#include "engine/adapter_runtime.h"
#include "adapters/frame/text_forms.h"
#include "adapters/frame/chinese_numbers.h"

namespace brivo::adapters {

namespace {

constexpr std::string_view kNextPage = "下一页";

// The case link: the first link of the row's second cell.
html::Node CaseLink(const html::Node& row) {
  const auto cell = row.Cells().Item(1);
  const auto link = cell ? cell->GetElementsByTagName("A").Item(0) : std::nullopt;
  if (!link) com::Raise(com::kErrObjectNotSet, "A");
  return *link;
}

// The case type by the address's "leixin" value.
std::optional<std::string> CaseTypeOf(const std::string& url) {
  std::string kind;
  if (!ThreadCommon().RegMatch(url, "&leixin=(.*?)&", kind)) return std::nullopt;
  kind = Lower(kind.substr(0, 4));
  if (kind == "fmzl") return "2";
  if (kind == "syxx") return "3";
  if (kind == "wgzl") return "4";
  return std::nullopt;
}

ResultListSite ResultList() {
  ResultListSite site;
  site.className = sipo::kClassName;
  site.procedure = "GetIPList";
  site.findList = [](const html::Document& d) { return d.GetElementsByTagName("TABLE").Item(3); };
  site.rowAt = [](const html::Document&, const html::Node& list, int32_t index) { return list.Rows().Item(index); };
  site.number = [](const html::Node& row) { return std::string(TrimBlanks(CaseLink(row).InnerText())); };
  site.keyOf = ChineseKey;
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetAppNO(r.number); },
      [](ListedRow& r) {
        // The address as the page gives it; the case steps fetch it as stored.
        r.tmpP.SetURL(r.page.Read([&](const html::Document&) { return CaseLink(r.row).GetAttribute("href"); })
                          .value_or(""));
        if (r.tmpP.URL().empty()) r.noTarget = true;
      },
      [](ListedRow& r) {
        if (const auto type = CaseTypeOf(r.tmpP.URL())) r.tmpP.SetCaseTypeID(*type);
      },
      [](ListedRow& r) { r.tmpP.SetCountryCode("CN"); },
      [](ListedRow& r) {
        r.tmpP.SetName(r.page.Read([&](const html::Document&) {
          const auto title = r.row.Cells().Item(2);
          if (!title) com::Raise(com::kErrObjectNotSet, "cell");
          return std::string(TrimBlanks(title->InnerText()));
        }));
      },
  };
  site.nextControl = [](const html::Document& d) -> std::optional<html::Node> {
    const auto pager = d.GetElementsByTagName("TABLE").Item(4);
    if (!pager) return std::nullopt;
    for (const html::Node& link : pager->GetElementsByTagName("A"))
      if (link.InnerText() == kNextPage) return link;
    return std::nullopt;
  };
  return site;
}

}  // namespace

void WalkSipoResultList(WalkPacing& pacing) { WalkResultList(ResultList(), pacing); }

}  // namespace brivo::adapters
