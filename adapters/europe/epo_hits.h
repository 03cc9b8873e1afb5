#pragma once
// The EPO result lists (family, citations, search results): each hit is a
// title row followed by a data row, whose publication number stands in
// cell 5 of 7 ("Publication info:" with number and date lines) or in cell 2
// of 4 (with the date in cell 3). Pure reads of the page: they touch no
// thread state, so the host's browser thread may run them.

#include <optional>
#include <string>
#include <string_view>

#include "platform/html/document.h"

namespace brivo::adapters::epo {

// The publication-info patterns: the lists of a case, and the search results.
inline constexpr std::string_view kCaseListInfo = R"(Publication info:\s*\n*?(.*?)\s*\n(.*))";
inline constexpr std::string_view kSearchInfo = R"(Publication info:\s*\n(.*?)\s*\n(.*))";

struct Hit {
  std::string number;  // the publication number, without blanks once read from its line
  std::string date;    // the date text, as the row gives it
};

// The hit of a data row; none for a row of another cell count. A 7-cell
// info that the pattern does not take gives its whole trimmed text, with
// its blanks unless dropBlanks.
std::optional<Hit> ReadHit(const html::Node& dataRow, std::string_view infoPattern, bool dropBlanks);

// The row after this one in its table's rows; none after the last.
std::optional<html::Node> RowAfter(const html::Node& row);

}  // namespace brivo::adapters::epo
