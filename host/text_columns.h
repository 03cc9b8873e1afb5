#pragma once
// Terminal columns of text: two for the wide East Asian characters, one for
// the others, so tables and lines line up in Chinese as in English.

#include <cstddef>
#include <string>

namespace brivo::host {

std::size_t CharColumns(char32_t c);
std::size_t TextColumns(const std::string& text);
// The text followed by blanks up to width columns (at least one blank).
std::string PadColumns(const std::string& text, std::size_t width);

}  // namespace brivo::host
