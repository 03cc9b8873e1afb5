#include "platform/pdf/page_tree.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <set>
#include <vector>

namespace pdf::detail {

namespace {

// Far deeper than any writer makes a tree (a few levels hold thousands of
// pages), yet well inside a thread's stack for qpdf's recursive walk.
constexpr int64_t kDeepestTree = 2048;
// A tree needs no more levels than it has pages; a writer may add a few
// over a document of one or two.
constexpr int64_t kSpareLevels = 8;

struct Level {
  QPDFObjectHandle kids;
  int next = 0;
  int count = 0;
  QPDFObjGen id;
};

}  // namespace

std::string PageTreeFault(QPDF& pdf, int64_t pages) {
  const int64_t pageBound = std::max<int64_t>(pages, 1);
  const int64_t depthBound = std::min(kDeepestTree, pageBound + kSpareLevels);
  // Its pages, fewer nodes above them that hold two kids or more, and a
  // level's worth that hold one.
  const int64_t nodeBound = 2 * pageBound + depthBound;
  QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
  std::vector<Level> path;
  std::set<QPDFObjGen> onPath;
  std::set<QPDFObjGen> reached;
  int64_t leaves = 0;
  int64_t nodes = 0;
  // Takes one node at the next level; its kids go on the path.
  const auto enter = [&](QPDFObjectHandle node) -> std::string {
    const QPDFObjGen id = node.getObjGen();
    if (node.isIndirect()) {
      if (onPath.contains(id)) return "the page tree loops back to object " + id.unparse(' ');
      if (!reached.insert(id).second) return "the page tree lists object " + id.unparse(' ') + " twice";
    }
    const auto tooMany = [&] { return "the page tree has more than " + std::to_string(nodeBound) + " nodes"; };
    if (++nodes > nodeBound) return tooMany();
    QPDFObjectHandle kids = node.isDictionary() ? node.getKey("/Kids") : QPDFObjectHandle::newNull();
    // What qpdf takes for a page: a node without /Kids.
    if (kids.isNull()) {
      if (++leaves > pageBound) return PastPageBound(pageBound);
      return {};
    }
    if (static_cast<int64_t>(path.size()) + 1 > depthBound) {
      return "the page tree is more than " + std::to_string(depthBound) + " levels deep";
    }
    const int count = kids.isArray() ? kids.getArrayNItems() : 0;
    if (count > nodeBound - nodes) return tooMany();
    if (node.isIndirect()) onPath.insert(id);
    path.push_back({kids, 0, count, id});
    return {};
  };
  if (std::string fault = enter(root); !fault.empty()) return fault;
  while (!path.empty()) {
    Level& level = path.back();
    if (level.next == level.count) {
      onPath.erase(level.id);
      path.pop_back();
      continue;
    }
    QPDFObjectHandle kid = level.kids.getArrayItem(level.next++);
    if (std::string fault = enter(kid); !fault.empty()) return fault;
  }
  return {};
}

std::string PastPageBound(int64_t pages) { return std::string(kPastPageBound) + std::to_string(pages) + " pages"; }

}  // namespace pdf::detail
