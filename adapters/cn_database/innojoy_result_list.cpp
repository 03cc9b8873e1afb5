#include "adapters/cn_database/innojoy_result_list.h"

#include <chrono>

#include "adapters/cn_database/innojoy_actions.h"
#include "common/clock.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters::innojoy {

namespace {

// The page finishes its rows after it is shown.
constexpr std::chrono::milliseconds kPageSettle{1000};

std::string Attribute(const html::Node& row, std::string_view name) { return row.GetAttribute(name).value_or(""); }

ResultListSite ResultList() {
  ResultListSite site;
  site.className = kClassName;
  site.notFoundText = "Table Is Nothing";
  site.anchorLabel = "objAnchor";
  site.findList = [](const html::Document& d) { return d.GetElementById("resultContainer_ab"); };
  site.rowAt = [](const html::Document&, const html::Node& list, int32_t index) {
    return list.Children().Item(index);
  };
  // The key is the case's IPNO as the engine makes it from its address.
  site.number = [](const html::Node& row) { return Attribute(row, "dn") + "&" + Attribute(row, "db"); };
  // A child without its number or database is no hit.
  site.passOver = [](const std::string& key) { return key.front() == '&' || key.back() == '&'; };
  site.markRowFailures = true;
  site.columns = {
      [](ListedRow& r) {
        const auto [dn, db] = r.page.Read([&](const html::Document&) {
          return std::make_pair(Attribute(r.row, "dn"), Attribute(r.row, "db"));
        });
        r.tmpP.SetAppNO(dn);
        r.tmpP.SetURL(CaseAddress(dn, db));
        SetTypeAndCountry(r.tmpP, dn);
      },
  };
  site.nextControl = [](const html::Document& d) { return d.GetElementById("idPageNext"); };
  return site;
}

}  // namespace

void WalkResultList(WalkPacing& pacing) {
  korm::CurrentClock().Sleep(kPageSettle);
  adapters::WalkResultList(ResultList(), pacing);
}

}  // namespace brivo::adapters::innojoy
