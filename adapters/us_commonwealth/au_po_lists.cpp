#include "adapters/us_commonwealth/au_po_lists.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "engine/adapter_runtime.h"
#include "platform/regex/regexp.h"
#include "adapters/frame/text_forms.h"
#include "adapters/frame/pages.h"

namespace brivo::adapters {

namespace {

constexpr std::string_view kClass = "clsAU_POServer";
constexpr std::string_view kNumberPattern = ">Australian application number</TD>\\r\\n<TD>(.*?)</TD>";
constexpr std::string_view kTitlePattern = ">Invention title</TD>\\r\\n<TD>(.*?)</TD>";

std::string KeyOf(const std::string& number) { return "AU" + number; }

// The columns found on the result page shown; 0 is also "not found".
struct Columns {
  int32_t number = 0;
  int32_t title = 0;
};

html::Node NumberLink(const html::Node& row, int32_t column) {
  const auto cell = row.Cells().Item(column);
  const auto link = cell ? cell->GetElementsByTagName("A").Item(0) : std::nullopt;
  if (!link) com::Raise(com::kErrObjectNotSet, "A");
  return *link;
}

ResultListSite ResultList() {
  const auto columns = std::make_shared<Columns>();
  ResultListSite site;
  site.className = kClass;
  site.findList = [](const html::Document& d) { return d.GetElementById("searchresults"); };
  // The columns are found on the header row; a list without the number
  // column is not walked.
  site.takeList = [columns](const html::Node& list) {
    *columns = Columns{};
    const auto header = list.Rows().Item(0);
    if (!header) return false;
    int32_t position = 0;
    for (const html::Node& cell : header->Cells()) {
      const std::string text = Lower(Trimmed(cell.InnerText()));
      if (text == "application number") columns->number = position;
      if (text == "title") columns->title = position;
      ++position;
    }
    return columns->number != 0;
  };
  // Only the rows that carry a result (their id holds "searchmeta") count.
  site.rowAt = [](const html::Document&, const html::Node& list, int32_t index) -> std::optional<html::Node> {
    const html::NodeList rows = list.Rows();
    int32_t seen = 0;
    for (int32_t r = 1; r < rows.Length(); ++r) {
      const html::Node row = *rows.Item(r);
      if (row.Id().find("searchmeta") == std::string::npos) continue;
      if (seen++ == index) return row;
    }
    return std::nullopt;
  };
  site.number = [columns](const html::Node& row) { return Trimmed(NumberLink(row, columns->number).InnerText()); };
  site.keyOf = KeyOf;
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetAppNO(r.number); },
      [columns](ListedRow& r) {
        // The case steps fetch the address as stored: the link's target
        // completed against the page, as the browser reports it.
        r.tmpP.SetURL(r.page.Read([&](const html::Document&) { return NumberLink(r.row, columns->number).Href(); }));
      },
      [](ListedRow& r) {
        if (r.tmpP.URL().empty()) r.noTarget = true;
      },
      [columns](ListedRow& r) {
        if (columns->title < 1) return;
        r.tmpP.SetName(r.page.Read([&](const html::Document&) {
          const auto cell = r.row.Cells().Item(columns->title);
          if (!cell) com::Raise(com::kErrObjectNotSet, "cell");
          return Trimmed(cell->InnerText());
        }));
      },
      [](ListedRow& r) { r.tmpP.SetCountryCode("AU"); },
      [](ListedRow& r) { r.tmpP.SetCaseTypeID("99"); },
  };
  site.nextControl = [](const html::Document& d) -> std::optional<html::Node> {
    for (const html::Node& link : d.GetElementsByTagName("A"))
      if (modCommon::TrimNone(link.InnerText()).find("Next") != std::string::npos) return link;
    return std::nullopt;
  };
  return site;
}

// The first group of pattern in the page HTML, as it stands between the tags.
std::optional<std::string> FirstGroup(const std::string& html, std::string_view pattern) {
  re::RegExp re;
  re.SetPattern(pattern);
  const re::MatchCollection matches = re.Execute(html);
  if (matches.Count() == 0) return std::nullopt;
  return matches.Item(0).SubMatches().Item(0).value_or(std::string());
}

DetailSite Detail() {
  DetailSite site;
  site.className = kClass;
  site.numberFirst = [](const html::Document& d) { return FirstGroup(PageHtml(d), kNumberPattern); };
  site.keyOf = KeyOf;
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetAppNO(r.number); },
      [](ListedRow& r) {
        r.tmpP.SetURL(r.page.LocationURL());
        if (r.tmpP.URL().empty()) r.noTarget = true;
      },
      [](ListedRow& r) {
        const auto title = FirstGroup(r.page.Read(PageHtml), kTitlePattern);
        if (title) r.tmpP.SetName(*title);
      },
      [](ListedRow& r) { r.tmpP.SetCountryCode("AU"); },
      [](ListedRow& r) { r.tmpP.SetCaseTypeID("99"); },
  };
  return site;
}

}  // namespace

void WalkAuPo(WalkPacing& pacing) {
  const HostPage page(ThreadAdapterState().g_WebBrowserMain);
  const std::optional<std::string> markup = page.Markup();
  if (!markup) return;  // no page to walk
  const std::string& html = *markup;
  if (html.find(">Search Results<") != std::string::npos) {
    WalkResultList(ResultList(), pacing);
  } else if (html.find(">Application Details<") != std::string::npos) {
    WalkDetail(Detail());
  }
}

}  // namespace brivo::adapters
