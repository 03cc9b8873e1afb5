#include "adapters/us_commonwealth/patentlens_result_list.h"

#include <memory>

#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"

namespace brivo::adapters {

namespace {

// Positions found in the header row; 0 also stands for not found.
struct ColumnPositions {
  int32_t number = 0;
  int32_t title = 0;
};

std::string ClassOf(const html::Node& cell) {
  const std::string value = cell.GetAttribute("class").value_or("");
  const std::size_t first = value.find_first_not_of(" \r\n");
  if (first == std::string::npos) return {};
  return text::FoldCase(value.substr(first, value.find_last_not_of(" \r\n") - first + 1));
}

html::Node KeyLink(const html::Node& row, int32_t column) {
  const auto cell = row.Cells().Item(column);
  if (!cell) com::Raise(com::kErrObjectNotSet, "cell");
  const auto link = cell->GetElementsByTagName("A").Item(0);
  if (!link) com::Raise(com::kErrObjectNotSet, "A");
  return *link;
}

// The case's link without its query keys from "&query" on (any case).
std::string CaseLink(std::string href) {
  const std::size_t cut = text::FoldCase(href).find("&query");
  if (cut != std::string::npos) href.erase(cut);
  return href;
}

ResultListSite ResultList() {
  const auto columns = std::make_shared<ColumnPositions>();
  ResultListSite site;
  site.className = "clsPatentLensServer";
  site.findList = [](const html::Document& d) { return d.GetElementById("resultsTable"); };
  site.takeList = [columns](const html::Node& table) {
    *columns = ColumnPositions{};
    if (const auto header = table.Rows().Item(0)) {
      int32_t index = 0;
      for (const html::Node& cell : header->Cells()) {
        const std::string name = ClassOf(cell);
        if (name == "patno") columns->number = index;
        if (name == "pattitle") columns->title = index;
        ++index;
      }
    }
    return columns->number > 0;
  };
  // Row 0 is the header.
  site.rowAt = [](const html::Document&, const html::Node& table, int32_t index) {
    return table.Rows().Item(index + 1);
  };
  site.number = [columns](const html::Node& row) {
    const auto span = KeyLink(row, columns->number).GetElementsByTagName("span").Item(0);
    if (!span) com::Raise(com::kErrObjectNotSet, "span");
    return std::string(TrimBlanks(span->InnerText()));
  };
  site.columns = {
      [](ListedRow& r) { r.tmpP.SetRegNO(r.number); },
      [columns](ListedRow& r) {
        r.tmpP.SetURL(r.page.Read([&](const html::Document&) {
          return CaseLink(KeyLink(r.row, columns->number).GetAttribute("href").value_or(""));
        }));
      },
      [columns](ListedRow& r) {
        if (columns->title <= 0) return;
        r.tmpP.SetName(r.page.Read([&](const html::Document&) {
          const auto cell = r.row.Cells().Item(columns->title);
          if (!cell) com::Raise(com::kErrObjectNotSet, "cell");
          return std::string(TrimBlanks(cell->InnerText()));
        }));
      },
      [](ListedRow& r) { r.tmpP.SetCountryCode(text::Left(r.tmpP.RegNO(), 2)); },
      [](ListedRow& r) { r.tmpP.SetCaseTypeID("99"); },
  };
  site.nextControl = [](const html::Document& d) -> std::optional<html::Node> {
    for (const html::Node& a : d.GetElementsByTagName("A"))
      if (text::FoldCase(a.InnerHTML()).find(R"(<span class="prevnext next">)") != std::string::npos) return a;
    return std::nullopt;
  };
  return site;
}

}  // namespace

void WalkPatentLensResults(WalkPacing& pacing) { WalkResultList(ResultList(), pacing); }

}  // namespace brivo::adapters
