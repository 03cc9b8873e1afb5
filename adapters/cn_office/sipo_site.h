#pragma once
// What the Chinese office adapter's pieces share: its class name, the
// office's hosts and the page-request header (settings, the real values by
// default), the layout probe of the case page and a table cell's text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/dictionary.h"
#include "platform/html/node.h"

namespace brivo::adapters::sipo {

inline constexpr std::string_view kClassName = "clsSIPOServer";

// The legal-status search's answer page.
std::string LawStatusAddress();
// The page-image server, ending in "/".
std::string ImageServerBase();
// The one header every page-file request sends.
com::DictionaryRef PageHeaders();

// The two layouts of a case page: 1 the fixed-cell layout (inventions and
// utility models), 2 the bracketed-label layout (designs).
enum class Layout : int16_t { kFixedCells = 1, kBracketed = 2 };
// GetBasicTable: the layout of g_Doc and its bibliography table, none when
// the page lacks it. Only the page text decides the layout.
Layout GetBasicTable(std::optional<html::Node>& objTable);

// The inner text of a table's cell; error 91 when the row or cell is missing.
std::string CellText(const html::Node& table, int32_t row, int32_t cell);

}  // namespace brivo::adapters::sipo
