// Form-control members of Node: value, checked, disabled, type.
#include <charconv>
#include <new>
#include <string>
#include <vector>

#include "platform/html/dom.h"
#include "platform/html/element_kinds.h"
#include "platform/html/node.h"
#include "platform/html/tree.h"

namespace html {
namespace {

using detail::LowerAscii;

std::string InputType(const xmlNode* input) {
  const xmlAttr* type = detail::FindAttribute(input, "type");
  if (type == nullptr) return "text";
  const std::string t = LowerAscii(detail::AttributeView(type));
  return t.empty() ? "text" : t;
}

std::vector<xmlNode*> Options(const xmlNode* select) {
  std::vector<xmlNode*> options;
  detail::ForEachElementBelow(select, [&](const xmlNode* n) {
    if (detail::Name(n) == "option") options.push_back(const_cast<xmlNode*>(n));
  });
  return options;
}

const xmlNode* SelectedOption(const xmlNode* select) {
  const std::vector<xmlNode*> options = Options(select);
  for (const xmlNode* o : options) {
    if (detail::FindAttribute(o, "selected") != nullptr) return o;
  }
  // A list box that allows several choices has none selected by default.
  if (options.empty() || detail::FindAttribute(select, "multiple") != nullptr) return nullptr;
  return options.front();
}

// The text of a TEXTAREA is replaced; the old text nodes may have handles.
void ReplaceText(detail::Tree& tree, xmlNode* element, std::string_view value) {
  const std::string text(value);
  xmlNode* replacement = xmlNewDocText(element->doc, detail::XmlChars(text.c_str()));
  if (replacement == nullptr) throw std::bad_alloc();
  while (element->children != nullptr) {
    xmlNode* old = element->children;
    xmlUnlinkNode(old);
    tree.Keep(old);
  }
  xmlAddChild(element, replacement);
}

}  // namespace

std::string Node::Value() const {
  RequireElement("Node.value");
  const std::string_view name = detail::Name(node_);
  if (name == "input") {
    const xmlAttr* value = detail::FindAttribute(node_, "value");
    if (value != nullptr) return std::string(detail::AttributeView(value));
    const std::string type = InputType(node_);
    return (type == "checkbox" || type == "radio") ? "on" : "";
  }
  if (name == "textarea") return detail::TextContent(node_);
  if (name == "select") {
    const xmlNode* option = SelectedOption(node_);
    return option != nullptr ? std::string(detail::AttributeOrEmpty(option, "value")) : std::string();
  }
  if (name == "li") {
    const std::string_view text = detail::AttributeOrEmpty(node_, "value");
    int32_t number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return std::to_string(number);
  }
  return std::string(detail::AttributeOrEmpty(node_, "value"));
}

void Node::SetValue(std::string_view value) {
  RequireElement("Node.value");
  const std::string_view name = detail::Name(node_);
  if (name == "textarea") {
    ReplaceText(*tree_, node_, value);
  } else if (name == "select") {
    bool chosen = false;
    for (xmlNode* option : Options(node_)) {
      xmlUnsetProp(option, detail::XmlChars("selected"));
      if (!chosen && detail::AttributeOrEmpty(option, "value") == value) {
        if (xmlSetProp(option, detail::XmlChars("selected"), nullptr) == nullptr) throw std::bad_alloc();
        chosen = true;
      }
    }
  } else {
    detail::SetAttribute(node_, "value", value);
  }
}

bool Node::Checked() const {
  RequireElement("Node.checked");
  return detail::FindAttribute(node_, "checked") != nullptr;
}

bool Node::Disabled() const {
  RequireElement("Node.disabled");
  return detail::FindAttribute(node_, "disabled") != nullptr;
}

std::string Node::Type() const {
  RequireElement("Node.type");
  if (detail::Name(node_) == "input") return InputType(node_);
  return LowerAscii(detail::AttributeOrEmpty(node_, "type"));
}

}  // namespace html
