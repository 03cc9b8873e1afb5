/*
 * Reads publication numbers and dates from the rows of the EPO result lists. The cell count of a
 * data row decides where ReadHit looks, and RowAfter leads from a title row to its data row.
 */
#include "adapters/europe/epo_hits.h"

#include "adapters/europe/epo_site.h"
#include "platform/regex/regexp.h"

namespace brivo::adapters::epo {

std::optional<Hit> ReadHit(const html::Node& dataRow, std::string_view infoPattern, bool dropBlanks) {
  const html::NodeList cells = dataRow.Cells();
  if (cells.Length() == 4)
    return Hit{WithoutBlanks(Trimmed(cells.Item(2)->InnerText())), cells.Item(3)->InnerText()};
  if (cells.Length() != 7) return std::nullopt;
  const std::string info = Trimmed(cells.Item(5)->InnerText());
  re::RegExp re;
  re.SetPattern(infoPattern);
  const re::MatchCollection matches = re.Execute(info);
  if (matches.Count() == 0) return Hit{dropBlanks ? WithoutBlanks(info) : info, {}};
  const re::SubMatchCollection& groups = matches.Item(0).SubMatches();
  // With kSearchInfo, the lines "Publication info:", "EP1234567 (A1)" and "2005-03-21" give the
  // number "EP1234567(A1)" and the date "2005-03-21".
  return Hit{WithoutBlanks(groups.Item(0).value_or("")), groups.Item(1).value_or("")};
}

std::optional<html::Node> RowAfter(const html::Node& row) {
  // The climb to the table passes row groups such as TBODY.
  std::optional<html::Node> table = row.ParentElement();
  while (table && table->TagName() != "TABLE") table = table->ParentElement();
  if (!table) return std::nullopt;
  const html::NodeList rows = table->Rows();
  for (int32_t index = 0; index < rows.Length(); ++index)
    if (*rows.Item(index) == row) return rows.Item(index + 1);
  return std::nullopt;
}

}  // namespace brivo::adapters::epo
