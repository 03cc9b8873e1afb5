#include "adapters/us_commonwealth/google_sections.h"

#include <string>

#include "adapters/us_commonwealth/google_page.h"
#include "adapters/frame/replace_text.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::google {
namespace mc = modCommon;

namespace {

constexpr std::size_t kLawStatusListLength = 1000;

// Cells 0 to count-1 of the row, TAB between; with endTab a TAB after each.
std::string Line(const html::Node& row, int32_t count, bool endTab = false) {
  std::string line;
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0 && !endTab) line += '\t';
    line += CellText(row, i);
    if (endTab) line += '\t';
  }
  return line;
}

struct CitationSection {
  std::string_view id;
  int32_t minCells;  // rows with more cells than this are taken
  int32_t lineCells;
  bool endTab;
  void (CaseInfo::*set)(std::string);
};

}  // namespace

void ReadLegalEvents(const html::Document& page, CaseInfo& c) {
  const auto table = SectionTable(page, "legal-events");
  if (!table) return;
  c.SetLawStatus("");
  c.SetLawStatusBeginDate("");
  const html::NodeList rows = table->Rows();
  std::string list = c.LawStatusList();
  const auto header = rows.Item(0);
  if (header && header->Cells().Length() > 3) list = Line(*header, 4);
  for (int32_t i = 1; i < rows.Length(); ++i) {
    const html::Node row = *rows.Item(i);
    if (row.Cells().Length() <= 3) continue;
    const std::string status = CellText(row, 2);
    if ((c.LawStatus().empty() && !status.empty()) || c.LawStatusBeginDate().empty()) {
      c.SetLawStatusBeginDate(mc::FormatDate(row.Cells().Item(0)->InnerText(), 0));
      c.SetLawStatus("(" + CellText(row, 1) + ")" + status);
    }
    // A description over several lines is stored on one.
    const std::string description = std::string(TrimBlanks(ReplaceText(row.Cells().Item(3)->InnerText(), "\r\n", ";")));
    list += "\r\n" + CellText(row, 0) + "\t" + CellText(row, 1) + "\t" + status + "\t" + description;
  }
  if (text::Utf16Length(list) > kLawStatusListLength) list = text::Left(list, kLawStatusListLength);
  c.SetLawStatusList(list);
}

void ReadCitations(const html::Document& page, CaseInfo& c) {
  static const CitationSection sections[] = {
      {"backward-citations", 4, 5, false, &CaseInfo::SetCited},
      {"npl-citations", 2, 3, true, &CaseInfo::SetOthCited},
      {"forward-citations", 4, 5, false, &CaseInfo::SetCitedBy},
  };
  for (const CitationSection& section : sections) {
    const auto table = SectionTable(page, section.id);
    if (!table) continue;
    std::string lines;
    for (const html::Node& row : table->Rows()) {
      if (row.Cells().Length() <= section.minCells) continue;
      if (!lines.empty()) lines += "\r\n";
      lines += Line(row, section.lineCells, section.endTab);
    }
    (c.*section.set)(lines);
  }
}

}  // namespace brivo::adapters::google
