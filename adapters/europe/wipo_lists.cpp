/*
 * Decides from the browser's location which walk to run, then hands that walk a set of callbacks
 * that say where things stand on the WIPO pages. The loop itself lives in WalkResultList and
 * WalkDetail; the callbacks here read the page, and GoAnchor also writes the page box. Both walks
 * take their keys from DocIdOf, so a hit and its detail page meet under one docId.
 */
#include "adapters/europe/wipo_lists.h"

#include <exception>

#include "adapters/europe/wipo_case_page.h"
#include "engine/adapter_runtime.h"
#include "platform/regex/regexp.h"

namespace brivo::adapters::wipo {

namespace {

constexpr const char* kPageBox = "resultListForm:goToPage";

// A missing cell raises instead of giving empty text, so a row of another shape cannot quietly
// fill a column with blanks.
html::Node CellOf(const html::Node& row, int32_t index) {
  const auto cell = row.Cells().Item(index);
  if (!cell) com::Raise(com::kErrObjectNotSet, "cell");
  return *cell;
}

std::string CellText(const ListedRow& r, int32_t index) {
  return r.page.Read([&](const html::Document&) { return Trimmed(CellOf(r.row, index).InnerText()); });
}

// The first group of pattern in text; none without a match.
std::optional<std::string> FirstGroup(const std::string& text, std::string_view pattern) {
  re::RegExp re;
  re.SetPattern(pattern);
  const re::MatchCollection matches = re.Execute(text);
  if (matches.Count() == 0) return std::nullopt;
  // A match whose group took no part gives an empty string, which callers can tell from the
  // nullopt of no match.
  return matches.Item(0).SubMatches().Item(0).value_or(std::string());
}

// The page box's number, when it holds one.
std::optional<int32_t> BoxNumber(const html::Node& box) {
  const std::string value = Trimmed(box.Value());
  // Nine digits at most keep std::stoi in range: 999999999 fits an int32_t, while 9999999999 would
  // throw. Signs and inner blanks fail the digit test.
  if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoi(value);
}

// The page box while a later page follows; none on the last page or
// without a page count.
std::optional<html::Node> PageBox(const html::Document& d) {
  const auto box = d.GetElementById(kPageBox);
  if (!box) return std::nullopt;
  const auto current = BoxNumber(*box);
  if (!current) return std::nullopt;
  // Stays 0 when the count cannot be read, so the comparison below ends the paging instead of
  // going on without a limit.
  int32_t pages = 0;
  const auto parent = box->ParentElement();
  const std::string text = parent ? parent->InnerText() : std::string();
  if (!text.empty()) {
    // The count is the digits after the first slash of the parent's text: with "/ 12" and 3 in the
    // box, 3 < 12 returns the box; with 12 in the box the walk is on its last page.
    const auto count = FirstGroup(text, R"(\s*/\s*(\d*))");
    if (count && !count->empty() && count->size() <= 9) pages = std::stoi(*count);
  }
  if (*current >= pages) return std::nullopt;
  return box;
}

// The go anchor after the page box, once the box holds the next number.
std::optional<html::Node> GoAnchor(const html::Node& box) {
  // The anchor is the second sibling after the box, since one node stands between them. It is
  // looked up before the box is written, so a page without it keeps its number; otherwise a box at
  // 3 becomes 4 and the anchor is returned for the click.
  const auto after = box.NextSibling();
  const auto anchor = after ? after->NextSibling() : std::nullopt;
  if (!anchor) return std::nullopt;
  html::Node page = box;
  page.SetValue(std::to_string(BoxNumber(box).value_or(0) + 1));
  return anchor;
}

ResultListSite ResultList() {
  ResultListSite site;
  site.className = kClassName;
  site.findList = [](const html::Document& d) -> std::optional<html::Node> {
    for (const html::Node& table : d.GetElementsByTagName("TABLE"))
      if (table.Id() == "resultTable") return table;
    return std::nullopt;
  };
  // Hits are every second row from row 2.
  site.rowAt = [](const html::Document&, const html::Node& list, int32_t index) {
    // Index 0 gives row 2, index 1 row 4 and index 2 row 6.
    return list.Rows().Item(2 + 2 * index);
  };
  // The link of the title cell; a hit without one has no key.
  site.number = [](const html::Node& row) -> std::string {
    const auto cell = row.Cells().Item(2);
    const auto link = cell ? cell->GetElementsByTagName("A").Item(0) : std::nullopt;
    return link ? link->GetAttribute("href").value_or("") : std::string();
  };
  site.keyOf = DocIdOf;
  site.emptyKeyFails = true;
  // Cell numbers count from 0 and follow the site's column order; cell 4 is not read. A changed
  // table layout means changing these indexes together with the title cell used by number.
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetCountryCode(CellText(r, 1)); },
      [](ListedRow& r) { r.tmpP.SetName(CellText(r, 2)); },
      [](ListedRow& r) {
        // The browser reports a link resolved against its page.
        std::string link = r.number;
        // Resolving works on a copy, so r.number keeps the link as the row gave it.
        clsBllMain::GetFullUrl(link, r.page.LocationURL());
        r.tmpP.SetURL(link);
      },
      [](ListedRow& r) { r.tmpP.SetPubDate(DateForm(CellText(r, 3))); },
      [](ListedRow& r) { r.tmpP.SetAppNO(CellText(r, 5)); },
      [](ListedRow& r) { r.tmpP.SetApplicant(CellText(r, 6)); },
      [](ListedRow& r) { r.tmpP.SetInventor(CellText(r, 7)); },
      [](ListedRow& r) { r.tmpP.SetCaseTypeID("99"); },
  };
  site.nextControl = PageBox;
  site.clickTarget = GoAnchor;
  return site;
}

std::string ElementText(const ListedRow& r, const char* id) {
  return r.page.Read([&](const html::Document& d) {
    const auto element = d.GetElementById(id);
    // The element's id becomes the error text, which tells which field the page lacked.
    if (!element) com::Raise(com::kErrObjectNotSet, id);
    return Trimmed(element->InnerText());
  });
}

DetailSite Detail() {
  DetailSite site;
  site.className = kClassName;
  site.notFoundText = "objTable Is Nothing";
  // The page's address, once the page shows the application.
  site.numberFirst = [](const html::Document& d) -> std::optional<std::string> {
    // Without this table there is no number to return, and nullopt keeps some other page's address
    // from being taken for an application.
    if (!d.GetElementById("detailPCTtableDetail")) return std::nullopt;
    return d.URL();
  };
  site.keyOf = DocIdOf;
  site.emptyKeyFails = true;
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetAppNO(ElementText(r, "detailPCTtableAN")); },
      [](ListedRow& r) { r.tmpP.SetAppDate(DateForm(ElementText(r, "detailPCTtableFilingDate"))); },
      [](ListedRow& r) { r.tmpP.SetPubNO(ElementText(r, "detailPCTtableWO")); },
      [](ListedRow& r) { r.tmpP.SetPubDate(DateForm(ElementText(r, "detailPCTtablePubDate"))); },
      [](ListedRow& r) { r.tmpP.SetURL(r.page.LocationURL()); },
      [](ListedRow& r) {
        const std::string key = DocIdOf(r.page.LocationURL());
        // The first two characters of the docId serve as the country: "docId=EP1234567&" gives
        // "EP". An address without a docId counts as "WO".
        r.tmpP.SetCountryCode(key.empty() ? "WO" : key.substr(0, 2));
      },
      [](ListedRow& r) { r.tmpP.SetCaseTypeID("99"); },
  };
  return site;
}

}  // namespace

// The match is lazy and needs a closing ampersand: "docId=WO2010000001&recNum=1" gives
// "WO2010000001", while the same link cut off after the digits gives an empty key.
std::string DocIdOf(const std::string& link) { return FirstGroup(link, "docId=(.*?)&").value_or(""); }

void WalkPage(WalkPacing& resultListPacing) {
  const HostPage page(ThreadAdapterState().g_WebBrowserMain);
  std::string location;
  try {
    location = page.LocationURL();
  } catch (const std::exception&) {
    // No browser: the result-list walk logs the missing page.
  }
  // A location that could not be read is still empty here and so takes the result-list branch.
  if (location.find("/detail.jsf") != std::string::npos) {
    WalkDetail(Detail());
  } else {
    WalkResultList(ResultList(), resultListPacing);
  }
}

}  // namespace brivo::adapters::wipo
