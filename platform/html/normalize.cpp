#include "platform/html/normalize.h"

#include <vector>

#include "platform/html/dom.h"
#include "platform/html/element_kinds.h"

namespace html::detail {
namespace {

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool IsBlankText(const xmlNode* n) noexcept {
  if (n->type != XML_TEXT_NODE || n->content == nullptr) return n->type == XML_TEXT_NODE;
  for (const xmlChar* p = n->content; *p != 0; ++p) {
    if (!IsBlank(static_cast<char>(*p))) return false;
  }
  return true;
}

bool HoldsLineBreak(const xmlNode* text) noexcept {
  for (const xmlChar* p = text->content; p != nullptr && *p != 0; ++p) {
    if (*p == '\n' || *p == '\r') return true;
  }
  return false;
}

// The nearest sibling that is neither a comment nor blank text.
xmlNode* SkipBlankAndComments(xmlNode* n, bool forward) noexcept {
  while (n != nullptr && (IsComment(n) || !IsModelNode(n) || IsBlankText(n))) n = forward ? n->next : n->prev;
  return n;
}

bool IsInline(const xmlNode* n) {
  if (n == nullptr) return false;
  if (IsText(n)) return true;
  return IsElement(n) && (ElementFlags(n) & kStructural) == 0;
}

// Rows, cells and table sections (a whole TABLE is no part of another).
bool IsTablePart(const xmlNode* n) {
  return IsElement(n) && (ElementFlags(n) & (kTableWrapper | kCell)) != 0 && Name(n) != "table";
}

// Whether an inline element holds a table part, directly or through other
// inline elements.
bool HoldsTablePart(const xmlNode* wrapper) {
  bool found = false;
  WalkBelow(
      wrapper,
      [&](const xmlNode* n) {
        if (found || !IsElement(n)) return false;
        if (IsTablePart(n)) found = true;
        return !found && IsInline(n);
      },
      [](const xmlNode*) {});
  return found;
}

// Puts an unlinked node before `ref`. Linked by hand: libxml2's own insert
// merges neighbouring text nodes and frees one of them.
void InsertBefore(xmlNode* node, xmlNode* ref) noexcept {
  node->parent = ref->parent;
  node->prev = ref->prev;
  node->next = ref;
  if (ref->prev != nullptr) {
    ref->prev->next = node;
  } else {
    ref->parent->children = node;
  }
  ref->prev = node;
}

void Unlink(xmlNode* n) noexcept {
  if (n->prev != nullptr) {
    n->prev->next = n->next;
  } else if (n->parent != nullptr) {
    n->parent->children = n->next;
  }
  if (n->next != nullptr) {
    n->next->prev = n->prev;
  } else if (n->parent != nullptr) {
    n->parent->last = n->prev;
  }
  n->parent = nullptr;
  n->prev = nullptr;
  n->next = nullptr;
}

class Normalizer {
 public:
  OwnedNodeList Run(xmlNode* root) {
    for (const xmlNode* a = root; a != nullptr && IsElement(a); a = a->parent) {
      if (KeepsBlanks(a)) ++keeping_;
    }
    Children(root);
    WalkBelow(
        root,
        [&](const xmlNode* n) {
          if (!IsElement(n)) return false;
          if (KeepsBlanks(n)) ++keeping_;
          Children(const_cast<xmlNode*>(n));
          return true;
        },
        [&](const xmlNode* n) {
          if (IsElement(n) && KeepsBlanks(n)) --keeping_;
        });
    return OwnedNodeList(first_dropped_);
  }

 private:
  static bool KeepsBlanks(const xmlNode* element) {
    return (ElementFlags(element) & (kPreformatted | kRawText)) != 0;
  }

  void Children(xmlNode* element) {
    const uint16_t flags = ElementFlags(element);
    if ((flags & kTableWrapper) != 0) LiftOutOfWrappers(element);
    if (IsElementNamed(element, "tr")) CloseAtNestedRow(element);
    if (IsElementNamed(element, "table")) WrapDirectRows(element);
    if (keeping_ == 0) DropBlankText(element);
  }

  void Drop(xmlNode* n) {
    Unlink(n);
    n->prev = last_dropped_;
    if (last_dropped_ != nullptr) {
      last_dropped_->next = n;
    } else {
      first_dropped_ = n;
    }
    last_dropped_ = n;
  }

  void DropBlankText(xmlNode* parent) {
    dropped_.clear();
    for (xmlNode* c = parent->children; c != nullptr; c = c->next) {
      if (!IsBlankText(c)) continue;
      xmlNode* next = SkipBlankAndComments(c->next, true);
      if (IsInline(SkipBlankAndComments(c->prev, false)) && IsInline(next)) {
        if (!HoldsLineBreak(c)) continue;
        MarkGapBefore(next);
      }
      dropped_.push_back(c);
    }
    for (xmlNode* c : dropped_) Drop(c);
  }

  // The content of inline elements that hold table parts takes their place.
  void LiftOutOfWrappers(xmlNode* parent) {
    xmlNode* c = parent->children;
    while (c != nullptr) {
      if (!IsInline(c) || IsText(c) || !HoldsTablePart(c)) {
        c = c->next;
        continue;
      }
      xmlNode* first = c->children;
      while (c->children != nullptr) {
        xmlNode* k = c->children;
        Unlink(k);
        InsertBefore(k, c);
      }
      xmlNode* after = c->next;
      Drop(c);
      c = first != nullptr ? first : after;  // a lifted wrapper may hold more
    }
  }

  // A row that a lifted wrapper left inside a row (an unknown tag such as
  // "<DOCS: 830>" between rows that are never closed swallows the rows
  // after it): the classic browser's start tag of a row closed the open
  // one, so that row and everything after it follow the row instead. Blank
  // text stays behind, where DropBlankText removes it.
  static void CloseAtNestedRow(xmlNode* row) {
    xmlNode* n = row->children;
    while (n != nullptr && !IsElementNamed(n, "tr")) n = n->next;
    xmlNode* after = row;
    while (n != nullptr) {
      xmlNode* next = n->next;
      if (!IsBlankText(n)) {
        Unlink(n);
        if (after->next != nullptr) {
          InsertBefore(n, after->next);
        } else {
          n->parent = after->parent;
          n->prev = after;
          after->next = n;
          after->parent->last = n;
        }
        after = n;
      }
      n = next;
    }
  }

  // Whether a TR follows, with only comments and blank text before it.
  static bool RowFollows(const xmlNode* n) noexcept {
    for (; n != nullptr; n = n->next) {
      if (IsElementNamed(n, "tr")) return true;
      if (!IsComment(n) && !IsBlankText(n)) return false;
    }
    return false;
  }

  static void WrapDirectRows(xmlNode* table) {
    xmlNode* n = table->children;
    while (n != nullptr) {
      if (!IsElementNamed(n, "tr")) {
        n = n->next;
        continue;
      }
      // A table left without its TBODY would read otherwise.
      xmlNode* tbody = NewElement(table->doc, "tbody");
      xmlAddPrevSibling(n, tbody);
      // Rows and the comments between them move; blank text stays behind
      // (DropBlankText removes it) so no two text nodes meet and merge.
      while (n != nullptr && RowFollows(n)) {
        xmlNode* next = n->next;
        if (!IsBlankText(n)) {
          xmlUnlinkNode(n);
          xmlAddChild(tbody, n);
        }
        n = next;
      }
    }
  }

  int keeping_ = 0;  // open elements that keep their white space
  std::vector<xmlNode*> dropped_;
  xmlNode* first_dropped_ = nullptr;
  xmlNode* last_dropped_ = nullptr;
};

}  // namespace

OwnedNodeList NormalizeTree(xmlNode* root) { return Normalizer().Run(root); }

}  // namespace html::detail
