#pragma once
// What the East-Asian office adapters share when they read a page or list a
// page file: trimmed cell texts, the first group of a pattern, links made
// absolute, the text of the last response, and a page file taken from the
// cache or fetched.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dictionary.h"
#include "platform/html/document.h"
#include "platform/html/node.h"
#include "adapters/frame/case_objects.h"

namespace brivo::adapters::eastasia {

// The groups of the first match of pattern; none when it does not match.
std::optional<std::vector<std::string>> Groups(std::string_view text, std::string_view pattern);
// Group 1 of the first match of pattern (case-sensitive, "." stops at a
// line break); none when it does not match.
std::optional<std::string> FirstGroup(std::string_view text, std::string_view pattern);

// The text without the given characters at either end.
std::string TrimChars(std::string_view text, std::string_view chars);

// The link made absolute against base, as the business rules complete it.
std::string FullUrl(std::string link, const std::string& base);

// The last response of the thread's request object, decoded by its charset.
std::string LastResponseText();

// The number and title columns a result list's header row names (0 is also
// "not found"; a later cell with the same text wins); header(cell) gives
// the text a cell is compared by.
struct ListColumns {
  int32_t number = 0;
  int32_t title = 0;
};
ListColumns HeaderColumns(const html::Node& table, const std::function<std::string(const html::Node&)>& header,
                          std::initializer_list<std::string_view> numberTexts,
                          std::initializer_list<std::string_view> titleTexts);

// The trimmed inner text of a cell of the row; error 91 when it is missing.
std::string CellText(const html::Node& row, int32_t cell);
// Row `index` of a table; error 91 when it is missing.
html::Node RowOf(const html::Node& table, int32_t index);

// The first TABLE inside the element with the id; none when either is missing.
std::optional<html::Node> TableIn(const html::Document& doc, std::string_view id);

// A page file of a document: listed (file -> title) when it is still fresh
// in the cache or once fetched from url; a failed fetch leaves its text in
// ErrInfo and the file unlisted.
bool ListPageFile(int32_t lngCurWork, const std::string& url, const std::string& file, const std::string& title,
                  com::Dictionary& files, const com::Dictionary* errorWords = nullptr);

// With wtDownDoc and a file for each of the documents: the files merged into
// the case's document, one bookmark each, DocStatusID "1" and the bit done.
void MergeWhenWhole(int32_t lngCurWork, const com::Dictionary& files, int32_t documents,
                    const std::string& downloadFolder);

// "<j>00001.pdf": the one file of document j (counted from 0).
std::string DocumentFileName(int32_t j);

}  // namespace brivo::adapters::eastasia
