#include "adapters/us_commonwealth/in_po_result_list.h"

#include <exception>
#include <memory>

#include "adapters/frame/work_item.h"
#include "adapters/us_commonwealth/in_po_site.h"
#include "adapters/frame/pages.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::inpo {

namespace {

constexpr const char* kGrid = "ContentPlaceHolder1_GridView1";

// The grid's columns by their header labels; 0 for a column not there (a
// label in the first cell is never taken).
struct GridColumns {
  int32_t application = 0;
  int32_t patent = 0;
  int32_t title = 0;
  int32_t publication = 0;
};

bool ReadHeader(const html::Node& grid, GridColumns& columns) {
  columns = {};
  const auto header = grid.Rows().Item(0);
  if (!header) return false;
  int32_t index = 0;
  for (const html::Node& cell : header->Cells()) {
    const std::string label = text::FoldCase(TrimBlanks(cell.InnerText()));
    if (label == "application number") columns.application = index;
    if (label == "patent number") columns.patent = index;
    if (label == "title of invention") columns.title = index;
    if (label == "publication number") columns.publication = index;
    ++index;
  }
  return columns.application != 0;
}

html::Node CellOf(const html::Node& row, int32_t index) {
  const auto cell = row.Cells().Item(index);
  if (!cell) com::Raise(com::kErrObjectNotSet, "cell");
  return *cell;
}

std::string CellText(const ListedRow& r, int32_t index) {
  return r.page.Read(
      [&](const html::Document&) { return std::string(TrimBlanks(CellOf(r.row, index).InnerText())); });
}

// The link after the pager's current page (the first cell without a link).
std::optional<html::Node> NextPageLink(const html::Document& d) {
  const auto grid = d.GetElementById(kGrid);
  if (!grid) return std::nullopt;
  const html::NodeList rows = grid->Rows();
  if (rows.Length() <= 1) return std::nullopt;
  const auto pager = rows.Item(rows.Length() - 1)->GetElementsByTagName("Table").Item(0);
  const auto pages = pager ? pager->Rows().Item(0) : std::nullopt;
  if (!pages) return std::nullopt;
  const html::NodeList cells = pages->Cells();
  for (int32_t i = 0; i < cells.Length(); ++i) {
    if (cells.Item(i)->GetElementsByTagName("A").Length() > 0) continue;
    const auto after = cells.Item(i + 1);
    return after ? after->GetElementsByTagName("A").Item(0) : std::nullopt;
  }
  return std::nullopt;
}

ResultListSite ResultGrid() {
  const auto columns = std::make_shared<GridColumns>();
  ResultListSite site;
  site.className = kClassName;
  site.findList = [](const html::Document& d) { return d.GetElementById(kGrid); };
  site.takeList = [columns](const html::Node& grid) { return ReadHeader(grid, *columns); };
  // Rows 1 to the last but one: row 0 is the header, the last the pager.
  site.rowAt = [](const html::Document&, const html::Node& grid, int32_t index) -> std::optional<html::Node> {
    const html::NodeList rows = grid.Rows();
    if (index + 1 > rows.Length() - 2) return std::nullopt;
    return rows.Item(index + 1);
  };
  site.number = [columns](const html::Node& row) {
    return std::string(TrimBlanks(CellOf(row, columns->application).InnerText()));
  };
  site.keyType = ToInt(IPNOTypeEnum::IntAppNO);
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetIPNO(std::to_string(ToInt(IPNOTypeEnum::IntAppNO))); },
      [columns](ListedRow& r) {
        if (columns->publication != 0) r.tmpP.SetPubNO(CellText(r, columns->publication));
      },
      [columns](ListedRow& r) {
        if (columns->patent == 0) return;
        r.tmpP.SetRegNO(r.page.Read([&](const html::Document&) {
          const auto link = CellOf(r.row, columns->patent).GetElementsByTagName("A").Item(0);
          if (!link) com::Raise(com::kErrObjectNotSet, "A");
          return std::string(TrimBlanks(link->InnerText()));
        }));
      },
      [columns](ListedRow& r) {
        if (columns->title != 0) r.tmpP.SetName(CellText(r, columns->title));
      },
      [](ListedRow& r) { r.tmpP.SetCountryCode("IN"); },
      [](ListedRow& r) { r.tmpP.SetCaseTypeID("99"); },
  };
  site.nextControl = NextPageLink;
  return site;
}

// A detail page takes no case: the report names none, so nothing is sent.
void WalkDetailPage() {
  AdapterState& s = ThreadAdapterState();
  modCommon::ReportIPStausChanged(s.g_ret, "", s.g_lngWorkType, "");
  if (modCommon::IsWorkStopped()) return;
  LogDebugLine(std::string(kClassName) + ":GetIPList_Detail:g_lngWorkType" + std::to_string(s.g_lngWorkType) +
               " g_ret:" + std::to_string(s.g_ret));
}

}  // namespace

void WalkPage(WalkPacing& pacing) {
  const HostPage page(ThreadAdapterState().g_WebBrowserMain);
  std::string markup;
  try {
    markup = page.Read([](const html::Document& d) {
      return PageHtml(d);
    });
  } catch (const std::exception&) {
    return;  // no document: nothing to walk
  }
  if (markup.find(">Total No Of Record(s) :<") != std::string::npos) {
    WalkResultList(ResultGrid(), pacing);
  } else if (markup.find(">Details<") != std::string::npos) {
    WalkDetailPage();
  }
}

}  // namespace brivo::adapters::inpo
