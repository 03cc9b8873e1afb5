#include "platform/html/dom.h"

#include <new>

namespace html::detail {

const xmlAttr* FindAttribute(const xmlNode* element, std::string_view lower_name) noexcept {
  for (const xmlAttr* a = element->properties; a != nullptr; a = a->next) {
    if (View(a->name) == lower_name) return a;
  }
  return nullptr;
}

std::string_view AttributeView(const xmlAttr* attr) noexcept {
  const xmlNode* value = attr->children;
  if (value == nullptr || !IsText(value)) return {};
  return View(value->content);
}

std::string_view AttributeOrEmpty(const xmlNode* element, std::string_view lower_name) noexcept {
  const xmlAttr* a = FindAttribute(element, lower_name);
  return a != nullptr ? AttributeView(a) : std::string_view();
}

void SetAttribute(xmlNode* element, std::string_view lower_name, std::string_view value) {
  const std::string name(lower_name);
  const std::string text(value);
  // Stored as one text node, as written: xmlSetProp does not read entities.
  if (xmlSetProp(element, XmlChars(name.c_str()), XmlChars(text.c_str())) == nullptr) throw std::bad_alloc();
}

xmlNode* NewElement(xmlDoc* doc, const char* lower_name) {
  xmlNode* element = xmlNewDocNode(doc, nullptr, XmlChars(lower_name), nullptr);
  if (element == nullptr || element->name == nullptr) {
    xmlFreeNode(element);
    throw std::bad_alloc();
  }
  return element;
}

std::string TextContent(const xmlNode* node) {
  std::string out;
  WalkBelow(
      node,
      [&](const xmlNode* n) {
        if (IsText(n)) out += View(n->content);
        return IsElement(n);
      },
      [](const xmlNode*) {});
  return out;
}

const xmlNode* NextModelSibling(const xmlNode* n) noexcept {
  for (n = n->next; n != nullptr; n = n->next) {
    if (IsModelNode(n)) return n;
  }
  return nullptr;
}

const xmlNode* PreviousModelSibling(const xmlNode* n) noexcept {
  for (n = n->prev; n != nullptr; n = n->prev) {
    if (IsModelNode(n)) return n;
  }
  return nullptr;
}

const xmlNode* PreviousElementSibling(const xmlNode* n) noexcept {
  for (n = n->prev; n != nullptr; n = n->prev) {
    if (IsElement(n)) return n;
  }
  return nullptr;
}

}  // namespace html::detail
