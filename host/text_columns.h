#pragma once
// Terminal columns of text: two for the wide East Asian characters, one for
// the others, so tables and lines line up in Chinese as in English.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace brivo::host {

std::size_t CharColumns(char32_t c);
// For each character of units: the UTF-16 offset just after it and the
// columns up to there.
std::vector<std::pair<std::size_t, std::size_t>> ColumnEnds(const std::u16string& units);
std::size_t TextColumns(const std::string& text);
// The text followed by blanks up to width columns (at least one blank).
std::string PadColumns(const std::string& text, std::size_t width);

}  // namespace brivo::host
