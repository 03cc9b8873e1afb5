#pragma once
// Small helpers over libxml2's nodes and an iterative walk, shared by the
// document layer. Walks never recurse, so a deeply nested page cannot
// exhaust the stack. Internal.

#include <string>
#include <string_view>

#include "platform/html/libxml.h"

namespace html::detail {

inline bool IsElement(const xmlNode* n) noexcept { return n->type == XML_ELEMENT_NODE; }
// Script and style text is stored as CDATA; both count as text.
inline bool IsText(const xmlNode* n) noexcept {
  return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE;
}
inline bool IsComment(const xmlNode* n) noexcept { return n->type == XML_COMMENT_NODE; }
// The node kinds the object model shows; libxml2's others (DTD, entity
// declarations) are passed over.
inline bool IsModelNode(const xmlNode* n) noexcept { return IsElement(n) || IsText(n) || IsComment(n); }
inline std::string_view Name(const xmlNode* n) noexcept { return View(n->name); }
inline bool IsElementNamed(const xmlNode* n, std::string_view lower_name) noexcept {
  return IsElement(n) && Name(n) == lower_name;
}

// A line break of the page's white space stood before this node, between
// inline neighbours, and was dropped: innerText reads it as one blank.
// Kept in libxml2's spare node bits, which its HTML parser leaves unused.
inline constexpr unsigned kGapBefore = 1;
inline bool HasGapBefore(const xmlNode* n) noexcept { return (XML_NODE_GET_EXTRA(n) & kGapBefore) != 0; }
inline void MarkGapBefore(xmlNode* n) noexcept { XML_NODE_ADD_EXTRA(n, kGapBefore); }

// The attribute of that (lower-case) name; null when absent.
const xmlAttr* FindAttribute(const xmlNode* element, std::string_view lower_name) noexcept;
// An attribute's value; empty for a value-less attribute ("checked"). The
// parser stores a value as one text node, and so does SetAttribute.
std::string_view AttributeView(const xmlAttr* attr) noexcept;
// The value of the named attribute; empty when absent.
std::string_view AttributeOrEmpty(const xmlNode* element, std::string_view lower_name) noexcept;
void SetAttribute(xmlNode* element, std::string_view lower_name, std::string_view value);

// A new element of the document, not yet linked; std::bad_alloc when it
// could not be made whole (libxml2 makes it nameless when the document's
// dictionary cannot take its name).
xmlNode* NewElement(xmlDoc* doc, const char* lower_name);

// The text of all text nodes below a node, as stored.
std::string TextContent(const xmlNode* node);

// Next / previous sibling of the kinds the model shows.
const xmlNode* NextModelSibling(const xmlNode* n) noexcept;
const xmlNode* PreviousModelSibling(const xmlNode* n) noexcept;
const xmlNode* PreviousElementSibling(const xmlNode* n) noexcept;

// Walks the subtree below `root` (not root itself) in document order.
// enter(node) returns whether to go into the node's children; leave(node) is
// called after the children of every node that enter accepted.
template <class Enter, class Leave>
void WalkBelow(const xmlNode* root, Enter&& enter, Leave&& leave) {
  const xmlNode* n = root->children;
  while (n != nullptr) {
    if (enter(n)) {
      if (IsElement(n) && n->children != nullptr) {
        n = n->children;
        continue;
      }
      leave(n);
    }
    while (n->next == nullptr) {
      n = n->parent;
      if (n == root || n == nullptr) return;
      leave(n);
    }
    n = n->next;
  }
}

// Calls visit(element) for every element below root in document order.
template <class Visit>
void ForEachElementBelow(const xmlNode* root, Visit&& visit) {
  WalkBelow(
      root,
      [&](const xmlNode* n) {
        if (!IsElement(n)) return false;
        visit(n);
        return true;
      },
      [](const xmlNode*) {});
}

// The first element below root (not root itself), in document order, for
// which pred(element) holds; null when none.
template <class Pred>
const xmlNode* FindElementBelow(const xmlNode* root, Pred&& pred) {
  const xmlNode* n = root->children;
  while (n != nullptr) {
    if (IsElement(n)) {
      if (pred(n)) return n;
      if (n->children != nullptr) {
        n = n->children;
        continue;
      }
    }
    while (n->next == nullptr) {
      n = n->parent;
      if (n == root || n == nullptr) return nullptr;
    }
    n = n->next;
  }
  return nullptr;
}

// Root and every element below it, in document order.
template <class Visit>
void ForEachElementFrom(const xmlNode* root, Visit&& visit) {
  visit(root);
  ForEachElementBelow(root, visit);
}

}  // namespace html::detail
