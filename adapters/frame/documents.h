#pragma once
// What every document item shares: the case that has no document, page
// file names with leading zeros, and the document merged from its pages
// and claimed only when it opens.

#include <cstdint>
#include <string>

#include "platform/com/dictionary.h"

namespace brivo::adapters {

// The site's page says the case has no document: both file statuses "2",
// both bits done.
void NoDocument();

// n with leading zeros to the given digits: Padded(12, 6) is "000012".
std::string Padded(int64_t n, int digits);

// The files (file -> bookmark title) merged into target, of each PDF only
// its first page with firstPageOnly, bookmarks marks when given
// (MergeFilestoPDF). A failure goes under the bit: the write's cause naming
// target, or the text naming a file that could not be read (gone or
// changed since it was listed); the item stays undone for its epilogue.
bool MergeFiles(int32_t lngCurWork, const com::Dictionary& files, const std::string& target, bool firstPageOnly,
                const com::Dictionary* marks);

// The page files (file -> bookmark title) merged into the case's document,
// with bookmarks marks (title -> page) when given. DocStatusID "1" and the
// bit done only when the merge succeeded and the document opens; else the
// item stays undone for its epilogue. One PDF file is copied as it is.
bool MergeDocument(int32_t lngCurWork, const com::Dictionary& files, const com::Dictionary* marks = nullptr);

// The first pages merged into the case's front page, claimed as the
// document is.
bool MergeFrontPage(int32_t lngCurWork, const com::Dictionary& firstPages);

}  // namespace brivo::adapters
