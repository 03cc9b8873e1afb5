/*
 * Carries bookmarks from one file to another in two passes. The first walks the source's linked
 * items depth first into a plain tree, resolving each target to a page already copied and dropping
 * items that lead nowhere. The second builds new linked objects from that tree in the output file.
 * The page copies must exist before the first pass, since targets are found only through their
 * map.
 */
#include "platform/pdf/file_outline.h"

#include <qpdf/QPDF.hh>

#include <set>

#include "platform/pdf/named_links.h"

namespace pdf::detail {

namespace {

// No reader shows more; a file that says more is cut there.
constexpr int kMaxItems = 20000;
constexpr int kMaxDepth = 64;

// A scalar of a destination's view, made afresh for the merge.
QPDFObjectHandle Scalar(QPDFObjectHandle value) {
  // Integers are tested first because qpdf counts them as numbers too, and they would come out as
  // reals. A real keeps three decimals: 12.34567 becomes 12.346.
  if (value.isInteger()) return QPDFObjectHandle::newInteger(value.getIntValue());
  if (value.isNumber()) return QPDFObjectHandle::newReal(value.getNumericValue(), 3);
  if (value.isName()) return QPDFObjectHandle::newName(value.getName());
  return QPDFObjectHandle::newNull();
}

// Serves one walk of one outline: the items seen and their count are shared by all levels, so a
// loop between levels ends too and the item limit holds for the whole tree. It keeps references to
// the caller's page list and map, which must outlive it.
class Reader {
 public:
  Reader(QPDF& source, const std::vector<QPDFObjectHandle>& sourcePages,
         const std::map<QPDFObjGen, QPDFObjectHandle>& copies)
      : source_(source), sourcePages_(sourcePages), copies_(copies) {}

  // Follows /Next in a loop and recurses only into /First, so a long list of siblings costs no
  // stack. Depth starts at 0; past the limit the list comes back empty and its parent stays if it
  // has a page.
  std::vector<OutlineItem> Items(QPDFObjectHandle first, int depth) {
    std::vector<OutlineItem> items;
    if (depth > kMaxDepth) return items;
    for (QPDFObjectHandle node = first; node.isDictionary(); node = node.getKey("/Next")) {
      // An item met before closes a loop.
      if (!node.isIndirect() || !seen_.insert(node.getObjGen()).second || ++count_ > kMaxItems) break;
      OutlineItem item;
      QPDFObjectHandle title = node.getKey("/Title");
      item.title = title.isString() ? title.getUTF8Value() : std::string();
      Target(node, item);
      QPDFObjectHandle count = node.getKey("/Count");
      item.open = count.isInteger() && count.getIntValue() > 0;
      item.kids = Items(node.getKey("/First"), depth + 1);
      // Decided only after the kids are read: an item without a page stays as a heading when
      // something under it was kept.
      if (!item.page.isNull() || !item.kids.empty()) items.push_back(std::move(item));
    }
    return items;
  }

 private:
  // Leaves item.page null whenever the target cannot be followed to a copied page.
  void Target(QPDFObjectHandle node, OutlineItem& item) {
    QPDFObjectHandle dest = node.getKey("/Dest");
    if (dest.isNull()) {
      QPDFObjectHandle action = node.getKey("/A");
      if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo")) dest = action.getKey("/D");
    }
    if (dest.isName() || dest.isString()) dest = FindNamedDestination(source_, dest);
    // Comes after the name lookup, whose result may itself be a dictionary holding the array under
    // /D.
    if (dest.isDictionary()) dest = dest.getKey("/D");
    if (!dest.isArray() || dest.getArrayNItems() < 1) return;
    QPDFObjectHandle page = dest.getArrayItem(0);
    // Some writers give a page by its number.
    if (page.isInteger() && page.getIntValue() >= 0 &&
        static_cast<std::size_t>(page.getIntValue()) < sourcePages_.size()) {
      // Numbers count from 0, so 0 is the first source page.
      page = sourcePages_[static_cast<std::size_t>(page.getIntValue())];
    }
    if (!page.isIndirect()) return;
    const auto copy = copies_.find(page.getObjGen());
    if (copy == copies_.end()) return;
    item.page = copy->second;
    // Anything but a number or a name becomes null instead of being skipped, so the later entries
    // keep their positions.
    for (int i = 1; i < dest.getArrayNItems(); ++i) item.view.push_back(Scalar(dest.getArrayItem(i)));
  }

  QPDF& source_;
  const std::vector<QPDFObjectHandle>& sourcePages_;
  const std::map<QPDFObjGen, QPDFObjectHandle>& copies_;
  std::set<QPDFObjGen> seen_;
  int count_ = 0;
};

}  // namespace

std::vector<OutlineItem> ReadOutline(QPDF& source, const std::vector<QPDFObjectHandle>& sourcePages,
                                     const std::map<QPDFObjGen, QPDFObjectHandle>& copies) {
  QPDFObjectHandle outlines = source.getRoot().getKey("/Outlines");
  if (!outlines.isDictionary()) return {};
  Reader reader(source, sourcePages, copies);
  return reader.Items(outlines.getKey("/First"), 0);
}

// Recurses after linking each node. An open item with 3 visible items below adds 4 to the result,
// a closed one adds 1. The parent's own /Count is left to the caller.
int WriteOutline(QPDF& out, QPDFObjectHandle parent, const std::vector<OutlineItem>& items) {
  int shown = 0;
  for (const OutlineItem& item : items) {
    QPDFObjectHandle node = out.makeIndirectObject(QPDFObjectHandle::newDictionary());
    node.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(item.title));
    node.replaceKey("/Parent", parent);
    if (QPDFObjectHandle page = item.page; !page.isNull()) {
      std::vector<QPDFObjectHandle> dest{page};
      dest.insert(dest.end(), item.view.begin(), item.view.end());
      if (dest.size() == 1) dest.push_back(QPDFObjectHandle::newName("/Fit"));
      node.replaceKey("/Dest", QPDFObjectHandle::newArray(dest));
    }
    // The parent's /Last is the only record of where the list ends, so items from an earlier call
    // are continued, not replaced.
    QPDFObjectHandle last = parent.getKey("/Last");
    if (last.isDictionary()) {
      node.replaceKey("/Prev", last);
      last.replaceKey("/Next", node);
    } else {
      parent.replaceKey("/First", node);
    }
    parent.replaceKey("/Last", node);
    const int below = WriteOutline(out, node, item.kids);
    // The sign holds the state: 3 items below give 3 when open and -3 when closed. A leaf gets no
    // /Count.
    if (below > 0) node.replaceKey("/Count", QPDFObjectHandle::newInteger(item.open ? below : -below));
    shown += 1 + (item.open ? below : 0);
  }
  return shown;
}

}  // namespace pdf::detail
