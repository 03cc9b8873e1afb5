#pragma once
// The page tree walked before qpdf walks it. qpdf's walk recurses once a
// level and copies a page for every place /Kids lists it again, so a small
// file of a tree 25,000 levels deep ends the stack and one listing a page a
// million times costs gigabytes. This walk keeps its own stack and stops
// at the first node past the bounds, which follow the page bound.

#include <qpdf/QPDF.hh>

#include <cstdint>
#include <string>
#include <string_view>

namespace pdf::detail {

// Empty when the tree under the catalog's /Pages holds at most `pages`
// pages, no node twice (a loop or a page listed again) and neither more
// levels nor more nodes than a tree of that many pages needs; else why not.
std::string PageTreeFault(QPDF& pdf, int64_t pages);

// How a fault over the page bound begins, and the whole fault.
inline constexpr std::string_view kPastPageBound = "the document has more than ";
std::string PastPageBound(int64_t pages);

}  // namespace pdf::detail
