/*
 * Reads the register's search results or a single record from the page open in the host browser
 * and hands them to the shared list and detail walkers. WalkPage picks the walker by a heading in
 * the page text, while ResultList and Detail just build the callbacks the walkers run. Both kinds
 * of page are reached through ListDocument, because the content sits in a nested frame. The
 * result-list callbacks share one flag, set when the table is taken, that tells which of two row
 * layouts to read.
 */
#include "adapters/east_asia/hk_po_lists.h"

#include <cctype>
#include <memory>

#include "adapters/east_asia/east_asia_pages.h"
#include "adapters/east_asia/hk_po_register.h"
#include "adapters/frame/pages.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters::hkpo {

namespace {

// The document in the element "main" of the host page's third frame.
html::Document ListDocument(const html::Document& host) {
  // Both lookups raise instead of returning nothing, so callers use the result unchecked; WalkPage
  // relies on that to recognise a page that holds no list.
  const auto frame = host.Frames().Item(2);
  if (!frame) com::Raise(com::kErrObjectNotSet, "frames(2)");
  const auto main = frame->Document().GetElementById("main");
  if (!main) com::Raise(com::kErrObjectNotSet, "main");
  return main->ContentWindow().Document();
}

// "12.": a row number, its last character the dot.
bool IsRowNumber(const std::string& text) {
  if (text.size() < 2) return false;
  // The loop stops before the last character, so "12." is tested as "12".
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// The link that carries a row's publication number; none for other rows.
std::optional<html::Node> NumberLink(const html::Node& row, bool numbered) {
  const html::NodeList cells = row.Cells();
  // Both layouts need three cells: numbered rows have the row number in cell 0 and the link in
  // cell 1, labelled rows have the label in cell 1 and the link in cell 2.
  if (cells.Length() <= 2) return std::nullopt;
  if (numbered) {
    if (!IsRowNumber(eastasia::CellText(row, 0))) return std::nullopt;
    return cells.Item(1)->GetElementsByTagName("A").Item(0);
  }
  const std::string label = eastasia::CellText(row, 1);
  if (label != "發表編號:" && label != "Publication Number:") return std::nullopt;
  return cells.Item(2)->GetElementsByTagName("A").Item(0);
}

// Used for the URL column, which cannot go on without a link, so none becomes an error here.
html::Node RequireLink(const html::Node& row, bool numbered) {
  const auto link = NumberLink(row, numbered);
  if (!link) com::Raise(com::kErrObjectNotSet, "A");
  return *link;
}

ResultListSite ResultList() {
  // Held by a shared pointer because the callbacks outlive this function. takeList writes the flag
  // and the number and URL callbacks read it, so the table has to be taken before its rows are
  // read.
  const auto numbered = std::make_shared<bool>(false);
  ResultListSite site;
  site.className = kClassName;
  site.sleepLabel = "GetIPList_NavList";
  site.findList = [](const html::Document& d) { return GetPubNoTable(ListDocument(d)); };
  site.takeList = [numbered](const html::Node& table) {
    // Three cells in the second row mean the numbered layout; the labelled table that
    // GetPubNoTable accepts has four there. A table without a second row leaves the flag false.
    const auto second = table.Rows().Item(1);
    *numbered = second && second->Cells().Length() == 3;
    return true;
  };
  site.rowAt = [](const html::Document&, const html::Node& table, int32_t index) {
    // Row 0 is skipped: index 0 gives row 1.
    return table.Rows().Item(index + 1);
  };
  site.number = [numbered](const html::Node& row) {
    const auto link = NumberLink(row, *numbered);
    return link ? Trimmed(link->InnerText()) : std::string();
  };
  // Rows without a number link give an empty number, which is how the other rows of a labelled
  // record drop out.
  site.passOver = [](const std::string& number) { return number.empty(); };
  site.keyOf = [](const std::string& number) { return "HK" + number; };
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetPubNO(r.number); },
      [numbered](ListedRow& r) {
        r.tmpP.SetURL(r.page.Read([&](const html::Document&) { return RequireLink(r.row, *numbered).Href(); }));
        // CaseAddress returns just this stored URL, so a row without one could not be fetched
        // later.
        if (r.tmpP.URL().empty()) r.noTarget = true;
      },
      [](ListedRow& r) { r.tmpP.SetCountryCode("HK"); },
      [](ListedRow& r) { r.tmpP.SetCaseTypeID("99"); },
  };
  site.nextControl = [](const html::Document& d) -> std::optional<html::Node> {
    // The link to the next page is known by its text alone, ">" after trimming.
    for (const html::Node& a : ListDocument(d).GetElementsByTagName("A"))
      if (modCommon::TrimNone(a.InnerText()) == ">") return a;
    return std::nullopt;
  };
  return site;
}

DetailSite Detail() {
  DetailSite site;
  site.className = kClassName;
  site.numberFirst = [](const html::Document& d) -> std::optional<std::string> {
    const auto table = ListDocument(d).GetElementsByTagName("TABLE").Item(1);
    if (!table) return std::nullopt;
    std::optional<std::string> key;
    const html::NodeList rows = table->Rows();
    // Labels stand in cell 2 and values in cell 4, hence the test for five cells. A publication
    // number ends the search at once; a patent number is kept as a fallback while the later rows
    // are still searched.
    for (int32_t r = 6; r < rows.Length(); ++r) {
      const html::Node row = *rows.Item(r);
      if (row.Cells().Length() <= 4) continue;
      const std::string label = eastasia::CellText(row, 2);
      if (label == "發表編號 Publication No.") {
        key = eastasia::CellText(row, 4);
        break;
      }
      if (label == "專利編號 Patent No." && !key) key = eastasia::CellText(row, 4);
    }
    if (key && key->empty()) return std::nullopt;
    return key;
  };
  // PubNO drops the first two characters, so "HK1234567" is stored as "1234567". The length test
  // matters because substr(2) throws on text shorter than two characters.
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetPubNO(r.number.size() > 2 ? r.number.substr(2) : std::string()); },
      [](ListedRow& r) {
        r.tmpP.SetURL(r.page.Read([](const html::Document& d) {
          // Takes the address of the inner frame page, not of the host page, since FetchBasePage
          // later looks for the "main" frame in the page at this URL.
          const auto frame = d.Frames().Item(2);
          if (!frame) com::Raise(com::kErrObjectNotSet, "frames(2)");
          return frame->LocationHref();
        }));
        if (r.tmpP.URL().empty()) r.noTarget = true;
      },
      [](ListedRow& r) { r.tmpP.SetCountryCode("HK"); },
      [](ListedRow& r) { r.tmpP.SetCaseTypeID("99"); },
  };
  return site;
}

}  // namespace

void WalkPage(WalkPacing& pacing) {
  const HostPage page(ThreadAdapterState().g_WebBrowserMain);
  std::string html;
  try {
    html = page.Read([](const html::Document& d) { return PageHtml(ListDocument(d)); });
  } catch (const com::ComError&) {
    return;  // no list document: no walk
  }
  // A result list is recognised by its Chinese or English heading, a record by its Chinese
  // heading. The result list is tested first, and a page with none of these starts no walk.
  if (html.find("檢索結果") != std::string::npos || html.find("Search Results") != std::string::npos) {
    WalkResultList(ResultList(), pacing);
  } else if (html.find("專利註冊紀錄冊") != std::string::npos) {
    WalkDetail(Detail());
  }
}

}  // namespace brivo::adapters::hkpo
