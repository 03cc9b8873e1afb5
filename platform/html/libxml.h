#pragma once
// Owning handles for libxml2 objects. Internal to platform/html.

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <memory>
#include <string_view>

namespace html::detail {

struct DocDeleter {
  void operator()(xmlDoc* doc) const noexcept { xmlFreeDoc(doc); }
};
struct NodeDeleter {
  void operator()(xmlNode* node) const noexcept { xmlFreeNode(node); }
};
struct NodeListDeleter {
  void operator()(xmlNode* first) const noexcept { xmlFreeNodeList(first); }
};
struct XmlCharDeleter {
  void operator()(xmlChar* s) const noexcept { xmlFree(s); }
};

using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;
using OwnedNode = std::unique_ptr<xmlNode, NodeDeleter>;
// A chain of unlinked nodes (next / prev), freed together.
using OwnedNodeList = std::unique_ptr<xmlNode, NodeListDeleter>;
using XmlString = std::unique_ptr<xmlChar, XmlCharDeleter>;

inline const char* Chars(const xmlChar* s) { return reinterpret_cast<const char*>(s); }
inline const xmlChar* XmlChars(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
inline std::string_view View(const xmlChar* s) { return s != nullptr ? std::string_view(Chars(s)) : std::string_view(); }

}  // namespace html::detail
