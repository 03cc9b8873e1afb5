/*
 * Walks the hit lists of the two German sites by describing each one to the shared walker. Each
 * function fills a ResultListSite with callbacks that find the table, pick a row, read its number,
 * fill the listed case and find the control for the next page, then passes it to WalkResultList.
 * Column positions are state shared between the callbacks: takeList sets them from the header row,
 * and the number and column callbacks read them, so takeList has to see a table before its rows
 * are read.
 */
#include "adapters/europe/de_result_lists.h"

#include <memory>

#include "adapters/europe/de_page_text.h"
#include "adapters/europe/de_register_page.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::de {

namespace {

// The columns of the number and of the second value a walker reads, found
// by their headings among the header row's cells 1 to the last (the last
// heading wins), else the defaults.
struct ListColumns {
  int32_t number;
  // The case type in the register's list, the title in the document search's.
  int32_t second;
};

// Columns come in as the defaults and each is replaced on its own, so one unknown heading doesn't
// disturb the other. The headings passed must be lower-case, since the cell text is folded before
// it is compared.
ListColumns ColumnsFromHeader(const html::Node& table, std::string_view numberHeading, std::string_view secondHeading,
                              ListColumns columns) {
  const auto header = table.Rows().Item(0);
  if (!header) return columns;
  const html::NodeList cells = header->Cells();
  for (int32_t k = 1; k < cells.Length(); ++k) {
    const std::string heading = text::FoldCase(TrimBlanks(cells.Item(k)->InnerText()));
    if (heading == numberHeading) columns.number = k;
    if (heading == secondHeading) columns.second = k;
  }
  return columns;
}

std::optional<html::Node> FirstTableIn(const html::Document& d, std::string_view id) {
  const auto container = d.GetElementById(id);
  return container ? container->GetElementsByTagName("TABLE").Item(0) : std::nullopt;
}

// The index counts data rows from 0, so 0 is table row 1, just below the header. Past the last row
// the result is empty.
std::optional<html::Node> DataRow(const html::Node& table, int32_t index) { return table.Rows().Item(index + 1); }

// The row's cell text on the browser's thread.
std::string RowCell(const ListedRow& r, int32_t cell) {
  return r.page.Read([&](const html::Document&) { return CellText(r.row, cell); });
}

// The href of the first link in the cell, as the browser gives it; error
// 91 when the cell has none.
std::string RowLink(const ListedRow& r, int32_t cell) {
  return r.page.Read([&](const html::Document&) {
    const auto link = CellOf(r.row, cell).GetElementsByTagName("A").Item(0);
    if (!link) com::Raise(com::kErrObjectNotSet, "link");
    return link->Href();
  });
}

// Has to stand after the step that sets the URL, as it tests what that step left. A cell without a
// link has already raised in RowLink, so this catches a link whose address is empty.
RowStep NeedTarget() {
  return [](ListedRow& r) {
    if (r.tmpP.URL().empty()) r.noTarget = true;
  };
}

}  // namespace

void WalkRegisterList(WalkPacing& pacing) {
  // Held by pointer so that the positions takeList writes reach the other lambdas; a captured copy
  // would stay at 2 and 3.
  const auto columns = std::make_shared<ListColumns>(ListColumns{2, 3});
  ResultListSite site;
  site.className = kRegisterClass;
  site.procedure = "GetIPList";
  site.findList = [](const html::Document& d) { return FirstTableIn(d, "form"); };
  // Each table starts again from the defaults, so positions found on one page aren't carried to
  // the next.
  site.takeList = [columns](const html::Node& table) {
    *columns = ColumnsFromHeader(table, "file number", "type of ip right", {2, 3});
    return true;
  };
  site.rowAt = [](const html::Document&, const html::Node& table, int32_t index) { return DataRow(table, index); };
  // Blanks inside the number go too, so a number shown in groups, such as "10 2013 1", is stored
  // as "1020131" and keyed "DE1020131".
  site.number = [columns](const html::Node& row) { return Trimmed(WithoutBlanks(CellText(row, columns->number))); };
  site.keyOf = [](const std::string& number) { return "DE" + number; };
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetAppNO(r.number); },
      [columns](ListedRow& r) { r.tmpP.SetURL(RowLink(r, columns->number)); },
      NeedTarget(),
      [](ListedRow& r) { r.tmpP.SetCountryCode("DE"); },
      [columns](ListedRow& r) {
        r.tmpP.SetCaseTypeID(std::to_string(GetCaseTypeID(Trimmed(RowCell(r, columns->second)))));
      },
  };
  // A missing or disabled button both mean there is no further page.
  site.nextControl = [](const html::Document& d) -> std::optional<html::Node> {
    const auto next = d.GetElementById("blaetter_eins_vor_0");
    if (!next || next->Disabled()) return std::nullopt;
    return next;
  };
  WalkResultList(site, pacing);
}

void WalkSearchList(WalkPacing& pacing) {
  const auto columns = std::make_shared<ListColumns>(ListColumns{1, 2});
  ResultListSite site;
  site.className = kSearchClass;
  site.procedure = "GetIPList";
  site.findList = [](const html::Document& d) { return FirstTableIn(d, "FormBasket"); };
  site.takeList = [columns](const html::Node& table) {
    *columns = ColumnsFromHeader(table, "publication number", "title", {1, 2});
    return true;
  };
  site.rowAt = [](const html::Document&, const html::Node& table, int32_t index) { return DataRow(table, index); };
  // Only the ends are trimmed here; blanks inside a publication number stay, unlike in the
  // register's list.
  site.number = [columns](const html::Node& row) { return Trimmed(CellText(row, columns->number)); };
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetPubNO(r.number); },
      [columns](ListedRow& r) { r.tmpP.SetName(Trimmed(RowCell(r, columns->second))); },
      [columns](ListedRow& r) { r.tmpP.SetURL(RowLink(r, columns->number)); },
      NeedTarget(),
      [](ListedRow& r) { r.tmpP.SetCaseTypeID("99"); },
  };
  site.nextControl = [](const html::Document& d) -> std::optional<html::Node> {
    // The title must be exactly "Next page", letter case included; the first such link is taken,
    // and without one the walk has no next page.
    for (const html::Node& link : d.GetElementsByTagName("A"))
      if (TrimBlanks(link.GetAttribute("title").value_or("")) == "Next page") return link;
    return std::nullopt;
  };
  WalkResultList(site, pacing);
}

}  // namespace brivo::adapters::de
