#pragma once
// A file's own bookmarks carried into a merge: read from the file's
// outline with each item's target (its /Dest, or its GoTo action's /D,
// names looked up as links' are) mapped to the page's copy, then written
// under a bookmark of the merge. An item whose page was not copied goes,
// unless items under it stay.

#include <map>
#include <string>
#include <vector>

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

class QPDF;

namespace pdf::detail {

struct OutlineItem {
  std::string title;
  QPDFObjectHandle page = QPDFObjectHandle::newNull();  // its copy in the merge, or null
  std::vector<QPDFObjectHandle> view;  // what follows the page in the destination
  bool open = false;
  std::vector<OutlineItem> kids;
};

// The outline of source, targets mapped through copies (source page ->
// its copy). Loops, and more items or depth than a reader shows, end it.
std::vector<OutlineItem> ReadOutline(QPDF& source, const std::vector<QPDFObjectHandle>& sourcePages,
                                     const std::map<QPDFObjGen, QPDFObjectHandle>& copies);

// Writes items as the children of parent (an outline item or the
// outline's root) in out, after any it has; returns the items that show
// under parent once it is open.
int WriteOutline(QPDF& out, QPDFObjectHandle parent, const std::vector<OutlineItem>& items);

}  // namespace pdf::detail
