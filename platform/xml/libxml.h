#pragma once
// Owning handles for libxml2 objects. Internal to platform/xml.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>

namespace xml::detail {

struct DocDeleter {
  void operator()(xmlDoc* doc) const noexcept { xmlFreeDoc(doc); }
};
struct NodeDeleter {
  void operator()(xmlNode* node) const noexcept { xmlFreeNode(node); }
};
struct ParserCtxtDeleter {
  void operator()(xmlParserCtxt* ctxt) const noexcept { xmlFreeParserCtxt(ctxt); }
};
struct XPathContextDeleter {
  void operator()(xmlXPathContext* ctxt) const noexcept { xmlXPathFreeContext(ctxt); }
};
struct XPathCompDeleter {
  void operator()(xmlXPathCompExpr* comp) const noexcept { xmlXPathFreeCompExpr(comp); }
};
struct XPathObjectDeleter {
  void operator()(xmlXPathObject* obj) const noexcept { xmlXPathFreeObject(obj); }
};
struct BufferDeleter {
  void operator()(xmlBuffer* buf) const noexcept { xmlBufferFree(buf); }
};

using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;
using OwnedNode = std::unique_ptr<xmlNode, NodeDeleter>;
using ParserCtxtPtr = std::unique_ptr<xmlParserCtxt, ParserCtxtDeleter>;
using XPathContextPtr = std::unique_ptr<xmlXPathContext, XPathContextDeleter>;
using XPathCompPtr = std::unique_ptr<xmlXPathCompExpr, XPathCompDeleter>;
using XPathObjectPtr = std::unique_ptr<xmlXPathObject, XPathObjectDeleter>;
using BufferPtr = std::unique_ptr<xmlBuffer, BufferDeleter>;

inline const char* Chars(const xmlChar* s) { return reinterpret_cast<const char*>(s); }
inline const xmlChar* XmlChars(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

}  // namespace xml::detail
