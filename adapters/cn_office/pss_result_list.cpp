/*
 * Describes the site's result list to the shared list walker, which does the paging and calls back
 * for rows, numbers and columns. A row is a hidden "nrdAnHidden" input rather than a table row,
 * and its other values come from the inputs at the same position under other names. The keys
 * gathered per row become the case's URL in the same form that the case page code reads.
 */
#include "adapters/cn_office/pss_result_list.h"

#include <cctype>
#include <string>

#include "adapters/cn_office/pss_site.h"
#include "adapters/frame/chinese_numbers.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::pss {

namespace {

// The index of the listed item among the page's "nrdAnHidden" inputs.
int32_t ItemIndex(const html::Document& d, const html::Node& item) {
  // The position is found by comparing nodes, and an item that is not in this document raises an
  // error.
  int32_t index = 0;
  for (const html::Node& input : d.GetElementsByName("nrdAnHidden")) {
    if (input == item) return index;
    ++index;
  }
  com::Raise(com::kErrSubscriptOutOfRange, "nrdAnHidden");
}

// The value of the index-th input named name; none when there is none.
std::optional<std::string> ValueAt(const ListedRow& r, const char* name) {
  return r.page.Read([&](const html::Document& d) -> std::optional<std::string> {
    // Pairs inputs by position: the third "nrdAnHidden" belongs with the third "idHidden". This
    // holds only while each hit carries every input.
    const auto input = d.GetElementsByName(name).Item(ItemIndex(d, r.row));
    if (!input) return std::nullopt;
    return input->Value();
  });
}

ResultListSite ResultList() {
  ResultListSite site;
  site.className = kClassName;
  site.notFoundText = "div resultlistDIV Is Nothing";
  site.sleepLabel = "GetIPList_NavList";
  site.findList = [](const html::Document& d) { return d.GetElementById("resultlistDIV"); };
  site.rowAt = [](const html::Document& d, const html::Node&, int32_t index) {
    return d.GetElementsByName("nrdAnHidden").Item(index);
  };
  site.number = [](const html::Node& item) { return item.Value(); };
  site.keyOf = ChineseKey;
  site.markRowFailures = true;
  // Order matters: the last column derives type and country from the AppNO that the first one
  // sets.
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetAppNO(r.number); },
      [](ListedRow& r) {
        if (const auto title = ValueAt(r, "titleHidden")) r.tmpP.SetName(*title);
      },
      [](ListedRow& r) {
        if (const auto pubNO = ValueAt(r, "nrdPnHidden")) r.tmpP.SetPubNO(*pubNO);
      },
      [](ListedRow& r) {
        auto keys = com::Dictionary::Create();
        keys->Add(com::Variant("nrdAn"), com::Variant(r.number));
        for (const SiteKey& key : kSiteKeys) {
          // Already added from the row's number, so it must not be added a second time.
          if (std::string_view(key.key) == "nrdAn") continue;
          if (const auto value = ValueAt(r, key.input)) keys->Add(com::Variant(key.key), com::Variant(*value));
        }
        r.tmpP.SetURL(KeysText(*keys));
      },
      [](ListedRow& r) { SetTypeAndCountry(r.tmpP, r.tmpP.AppNO(), ChineseBy::kPrefixOnly); },
  };
  site.nextControl = [](const html::Document& d) -> std::optional<html::Node> {
    const auto list = d.GetElementById("resultlistDIV");
    if (!list) return std::nullopt;
    // The link text must match exactly; no such link means there is no next page to offer.
    for (const html::Node& link : list->GetElementsByTagName("A"))
      if (link.InnerText() == "下一页") return link;
    return std::nullopt;
  };
  return site;
}

}  // namespace

void WalkResultList(WalkPacing& pacing) { adapters::WalkResultList(ResultList(), pacing); }

}  // namespace brivo::adapters::pss
