#include "platform/xml/select.h"

#include <new>
#include <set>
#include <string>

#include "platform/com/error.h"
#include "platform/xml/libxml_memory.h"
#include "platform/xml/node_kind.h"

namespace xml::detail {
namespace {

// Where a prefix that the document never declares points: no node has it,
// so the step selects nothing instead of failing.
constexpr const char* kUndeclaredPrefixUri = "urn:x-korm:xml:undeclared-prefix";

struct XPathErrors {
  std::string first;
};

void OnXPathError(void* user_data, xmlError* error) {
  auto* errors = static_cast<XPathErrors*>(user_data);
  if (errors == nullptr || error == nullptr || !errors->first.empty()) return;
  errors->first = error->message != nullptr ? error->message : "invalid expression";
  while (!errors->first.empty() && (errors->first.back() == '\n' || errors->first.back() == '\r')) {
    errors->first.pop_back();
  }
}

[[noreturn]] void RaiseInvalid(std::string_view expression, const std::string& detail) {
  std::string description = "Invalid path expression '" + std::string(expression) + "'";
  if (!detail.empty()) description += ": " + detail;
  com::Raise(kErrXPath, "xml.selectNodes", description);
}

xmlNode* NextElement(xmlNode* node, const xmlNode* top) {
  if (node->children != nullptr && node->type == XML_ELEMENT_NODE) {
    for (xmlNode* c = node->children; c != nullptr; c = c->next) {
      if (c->type == XML_ELEMENT_NODE) return c;
    }
  }
  while (node != nullptr && node != top) {
    for (xmlNode* s = node->next; s != nullptr; s = s->next) {
      if (s->type == XML_ELEMENT_NODE) return s;
    }
    node = node->parent;
  }
  return nullptr;
}

// Binds every prefix declared in the subtree below `top` (first declaration
// wins).
void RegisterDeclaredPrefixes(xmlXPathContext* ctxt, xmlNode* top) {
  for (xmlNode* n = top; n != nullptr; n = NextElement(n, top)) {
    if (n->type != XML_ELEMENT_NODE) continue;
    for (xmlNs* ns = n->nsDef; ns != nullptr; ns = ns->next) {
      if (ns->prefix != nullptr && ns->href != nullptr && xmlXPathNsLookup(ctxt, ns->prefix) == nullptr) {
        xmlXPathRegisterNs(ctxt, ns->prefix, ns->href);
      }
    }
  }
}

bool IsNameStart(unsigned char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_' || ch >= 0x80;
}
bool IsNameChar(unsigned char ch) {
  return IsNameStart(ch) || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.';
}

// The prefixes of the qualified names in an expression (string literals and
// axis separators "::" skipped).
std::set<std::string> PrefixesIn(std::string_view expression) {
  std::set<std::string> prefixes;
  std::size_t i = 0;
  const std::size_t n = expression.size();
  while (i < n) {
    const auto ch = static_cast<unsigned char>(expression[i]);
    if (ch == '"' || ch == '\'') {
      const std::size_t close = expression.find(static_cast<char>(ch), i + 1);
      i = close == std::string_view::npos ? n : close + 1;
    } else if (IsNameStart(ch)) {
      const std::size_t start = i;
      while (i < n && IsNameChar(static_cast<unsigned char>(expression[i]))) ++i;
      if (i + 1 < n && expression[i] == ':' && expression[i + 1] != ':') {
        prefixes.emplace(expression.substr(start, i - start));
      }
    } else {
      ++i;
    }
  }
  return prefixes;
}

xmlNode* TopOf(xmlNode* node) {
  while (node->parent != nullptr) node = node->parent;
  return node;
}

}  // namespace

std::vector<xmlNode*> Select(xmlDoc* doc, xmlNode* context, std::string_view expression) {
  xml::StartLibxml();
  if (expression.find('\0') != std::string_view::npos) RaiseInvalid(expression, "embedded NUL");
  const std::string expr(expression);

  XPathContextPtr ctxt(xmlXPathNewContext(doc));
  if (!ctxt) throw std::bad_alloc();
  XPathErrors errors;
  ctxt->error = &OnXPathError;
  ctxt->userData = &errors;
  ctxt->node = context;

  if (xmlNode* root = xmlDocGetRootElement(doc)) RegisterDeclaredPrefixes(ctxt.get(), root);
  // A node made for the document but not placed in it has its own tree.
  if (xmlNode* top = TopOf(context); top->type == XML_ELEMENT_NODE) RegisterDeclaredPrefixes(ctxt.get(), top);
  for (const std::string& prefix : PrefixesIn(expression)) {
    if (xmlXPathNsLookup(ctxt.get(), XmlChars(prefix.c_str())) == nullptr) {
      xmlXPathRegisterNs(ctxt.get(), XmlChars(prefix.c_str()), XmlChars(kUndeclaredPrefixUri));
    }
  }

  XPathCompPtr comp(xmlXPathCtxtCompile(ctxt.get(), XmlChars(expr.c_str())));
  if (!comp) RaiseInvalid(expression, errors.first);
  XPathObjectPtr result(xmlXPathCompiledEval(comp.get(), ctxt.get()));
  if (!result || !errors.first.empty()) RaiseInvalid(expression, errors.first);
  if (result->type != XPATH_NODESET) RaiseInvalid(expression, "the expression does not select nodes");

  std::vector<xmlNode*> nodes;
  if (const xmlNodeSet* set = result->nodesetval) {
    nodes.reserve(static_cast<std::size_t>(set->nodeNr));
    for (int i = 0; i < set->nodeNr; ++i) {
      xmlNode* node = set->nodeTab[i];
      if (node != nullptr && KindOf(node).has_value()) nodes.push_back(node);
    }
  }
  return nodes;
}

}  // namespace xml::detail
