#pragma once
// Reading the Google Patents case page: its two layouts, the lookups by
// class and the section tables the work items share.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/html/document.h"

namespace brivo::adapters::google {

// The two layouts of the case page.
inline constexpr int32_t kInternational = 0;  // has "intl_patents_v"
inline constexpr int32_t kMetadata = 1;       // has "metadata_v" only

// The layout of the page; none when it has neither root.
std::optional<int32_t> PageLayout(const html::Document& page);
// The root element of the layout; error 91 when the page has none.
html::Node Root(const html::Document& page, int32_t layout);

// The first element inside container whose class list holds name.
std::optional<html::Node> FirstOfClass(const html::Node& container, std::string_view name);

// The table of the section with the given id: the first table inside the
// parent of that element; none when either is missing.
std::optional<html::Node> SectionTable(const html::Document& page, std::string_view id);

// A cell's text, trimmed of blanks.
std::string CellText(const html::Node& row, int32_t index);

}  // namespace brivo::adapters::google
