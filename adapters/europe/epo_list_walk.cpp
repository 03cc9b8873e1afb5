/*
 * Describes the EPO search result page to the shared WalkResultList, which does the walking.
 * ResultList fills a ResultListSite with callbacks that find the table, a hit's title row, its
 * number, its columns and the next-page link. The row handed around is the title row; number and
 * date are read from the data row after it.
 */
#include "adapters/europe/epo_list_walk.h"

#include <cctype>

#include "adapters/europe/epo_hits.h"
#include "adapters/europe/epo_site.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::epo {

namespace {

// The hit of a title row, read from the data row after it.
std::optional<Hit> HitOf(const html::Node& titleRow) {
  const auto dataRow = RowAfter(titleRow);
  // Blanks are dropped here even when the pattern does not match, so the whole info text then
  // serves as the number.
  return dataRow ? ReadHit(*dataRow, kSearchInfo, true) : std::nullopt;
}

std::optional<html::Node> TitleLink(const html::Node& titleRow) { return titleRow.GetElementsByTagName("A").Item(0); }

ResultListSite ResultList() {
  ResultListSite site;
  site.className = kClassName;
  site.procedure = "GetIPList";
  site.findList = [](const html::Document& d) { return d.GetElementsByTagName("TABLE").Item(0); };
  // Hit k: title row 2k, its data row after it.
  site.rowAt = [](const html::Document&, const html::Node& table, int32_t index) {
    return table.Rows().Item(2 * index);
  };
  site.number = [](const html::Node& titleRow) {
    const auto hit = HitOf(titleRow);
    return hit ? hit->number : std::string();
  };
  // The number is empty when a title row has no data row after it or one of an unknown cell count;
  // such hits are passed over.
  site.passOver = [](const std::string& number) { return number.empty(); };
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetPubNO(r.number); },
      [](ListedRow& r) {
        // The row's nodes are touched inside Read, and only the text comes out of it. The hit is
        // read again here because the walk kept just its number.
        const std::string date = r.page.Read([&](const html::Document&) {
          const auto hit = HitOf(r.row);
          if (!hit) com::Raise(com::kErrObjectNotSet, "hit");
          return hit->date;
        });
        r.tmpP.SetPubDate(modCommon::FormatDate(date, 0));
      },
      [](ListedRow& r) {
        r.tmpP.SetName(
            r.page.Read([&](const html::Document&) { return Trimmed(Need(TitleLink(r.row), "A").InnerText()); }));
      },
      [](ListedRow& r) {
        // A title row without a link gives none: the hit is not stored.
        std::string link = r.page.Read([&](const html::Document&) {
          const auto a = TitleLink(r.row);
          return a ? Trimmed(a->GetAttribute("href").value_or("")) : std::string();
        });
        clsBllMain::GetFullUrl(link, r.page.LocationURL());
        r.tmpP.SetURL(link);
        if (link.empty()) r.noTarget = true;
      },
      [](ListedRow& r) {
        // Depends on PubNO, which the first column step sets, so this step must stay after it. A
        // number "ep1234567" gives "EP"; the cast to unsigned char is there because toupper is
        // undefined for negative values.
        std::string country = text::Left(r.tmpP.PubNO(), 2);
        for (char& ch : country) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        r.tmpP.SetCountryCode(country);
        r.tmpP.SetCaseTypeID("99");
      },
  };
  site.nextControl = [](const html::Document& d) {
    // The bottom link is tried only when the top one is absent; with neither, there is no next
    // page to click.
    const auto top = d.GetElementById("nextPageLinkTop");
    return top ? top : d.GetElementById("nextPageLinkBottom");
  };
  return site;
}

}  // namespace

void WalkResults(WalkPacing& pacing) {
  WalkResultList(ResultList(), pacing);
}

}  // namespace brivo::adapters::epo
