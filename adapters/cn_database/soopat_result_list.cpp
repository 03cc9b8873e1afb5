/*
 * Describes SooPAT's result page to the frame's list walk as a set of functions: where the list
 * is, which heading stands at an index, what its number is, how a case is filled from it and where
 * the next link is. The walk itself is the frame's work; WalkResultPage builds the description
 * anew for each call. Columns that need the page reach it through r.page.Read, while the others
 * work from the number already read.
 */
#include "adapters/cn_database/soopat_result_list.h"

#include <string>

#include "adapters/cn_database/soopat_site.h"
#include "adapters/frame/chinese_numbers.h"
#include "engine/text/html_element_item.h"
#include "platform/regex/regexp.h"

namespace brivo::adapters::soopat {

namespace {

// A heading whose link text is not "title-number".
constexpr std::string_view kNoNumber = "\x01";

html::Node LinkOf(const html::Node& heading) {
  const auto link = heading.GetElementsByTagName("A").Item(0);
  if (!link) com::Raise(com::kErrObjectNotSet, "A");
  return *link;
}

// The title and number of a heading's link text, cut at its first "-".
// Read on the browser thread: it uses a pattern object of its own, nothing
// of the adapter thread.
bool TitleAndNumber(const html::Node& heading, std::string& title, std::string& number) {
  re::RegExp pattern;
  // The first group is lazy, so "A-B-123" gives the title "A" and the number "B-123". Without a
  // "-" nothing matches, and both strings stay as they were.
  pattern.SetPattern("(.*?)-(.*)");
  const re::MatchCollection matches = pattern.Execute(LinkOf(heading).InnerText());
  if (matches.Count() == 0) return false;
  const re::SubMatchCollection& groups = matches.Item(0).SubMatches();
  title = groups.Item(0).value_or(std::string());
  number = groups.Item(1).value_or(std::string());
  return true;
}

ResultListSite ResultList() {
  ResultListSite site;
  site.className = kClassName;
  site.notFoundText = "Table Is Nothing";
  site.anchorLabel = "objAnchor";
  site.markRowFailures = true;
  site.findList = [](const html::Document& d) { return d.GetElementById("PageContent"); };
  site.rowAt = [](const html::Document&, const html::Node& list, int32_t index) -> std::optional<html::Node> {
    // The headings are collected again for each index, so the answer fits the page as it is at
    // that moment. An index without an entry gives no row.
    const auto headings = modSearch::GetElementsByClassName(std::optional<html::Node>(list), "PatentTypeBlock", "h2",
                                                            false);
    const auto* item = headings ? headings->Find(com::Variant(index)) : nullptr;
    if (!item) return std::nullopt;
    return ElementOf(*item);
  };
  site.number = [](const html::Node& heading) {
    std::string title, number;
    // The marker is a control character, so it cannot be confused with a printed number; passOver
    // recognises it and skips the heading.
    if (!TitleAndNumber(heading, title, number)) return std::string(kNoNumber);
    return std::string(TrimBlanks(number));
  };
  site.passOver = [](const std::string& number) { return number == kNoNumber; };
  site.keyOf = ChineseKey;
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetAppNO(r.number); },
      [](ListedRow& r) {
        r.tmpP.SetName(r.page.Read([&](const html::Document&) {
          std::string title, number;
          TitleAndNumber(r.row, title, number);
          return std::string(TrimBlanks(title));
        }));
      },
      [](ListedRow& r) {
        r.tmpP.SetURL(r.page.Read([&](const html::Document&) {
          std::string path = LinkOf(r.row).Pathname();
          // FetchCasePage puts the stored path directly behind the server root, so "/Patent/1" is
          // stored as "Patent/1".
          if (!path.empty() && path[0] == '/') path.erase(0, 1);
          return path;
        }));
      },
      [](ListedRow& r) { SetTypeAndCountry(r.tmpP, r.number); },
  };
  // The pager's links from the last: "下一页", or one of class "next".
  site.nextControl = [](const html::Document& d) -> std::optional<html::Node> {
    const auto pager = d.GetElementById("SoopatPager");
    if (!pager) return std::nullopt;
    const html::NodeList links = pager->GetElementsByTagName("A");
    // Going backwards, the link nearest the end wins when several match. With no match there is no
    // next control to click.
    for (int32_t i = links.Length() - 1; i >= 0; --i) {
      const html::Node link = *links.Item(i);
      if (link.InnerText() == "下一页" || link.ClassName() == "next") return link;
    }
    return std::nullopt;
  };
  return site;
}

}  // namespace

void WalkResultPage(WalkPacing& pacing) { WalkResultList(ResultList(), pacing); }

}  // namespace brivo::adapters::soopat
