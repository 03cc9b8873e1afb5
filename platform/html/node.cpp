#include "platform/html/node.h"

#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/error.h"
#include "platform/html/dom.h"
#include "platform/html/element_kinds.h"
#include "platform/html/errors.h"
#include "platform/html/inner_text.h"
#include "platform/html/parse.h"
#include "platform/html/serializer.h"
#include "platform/html/tree.h"
#include "platform/html/url.h"

namespace html {
namespace {

using detail::LowerAscii;
using detail::NodeAccess;
using detail::UpperAscii;

using detail::OwnedNodeList;

// libxml2's copy leaves out the node bits that mark a dropped line break
// (dom.h); `from` and `to` start two node lists of the same shape.
void CopyGapMarks(const xmlNode* from, xmlNode* to) {
  std::vector<std::pair<const xmlNode*, xmlNode*>> pending{{from, to}};
  while (!pending.empty()) {
    auto [a, b] = pending.back();
    pending.pop_back();
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
      if (detail::HasGapBefore(a)) detail::MarkGapBefore(b);
      if (detail::IsElement(a) && a->children != nullptr) pending.emplace_back(a->children, b->children);
    }
  }
}

}  // namespace

void Node::RequireElement(const char* member) const {
  if (!detail::IsElement(node_)) detail::RaiseNotOffered(member);
}

NodeKind Node::NodeType() const noexcept {
  if (detail::IsElement(node_)) return NodeKind::kElement;
  return detail::IsComment(node_) ? NodeKind::kComment : NodeKind::kText;
}

std::string Node::NodeName() const {
  if (detail::IsElement(node_)) return UpperAscii(detail::Name(node_));
  return detail::IsComment(node_) ? "#comment" : "#text";
}

std::string Node::NodeValue() const {
  if (detail::IsElement(node_)) return {};
  return std::string(detail::View(node_->content));
}

std::string Node::TagName() const {
  RequireElement("Node.tagName");
  return UpperAscii(detail::Name(node_));
}

std::string Node::Id() const {
  RequireElement("Node.id");
  return std::string(detail::AttributeOrEmpty(node_, "id"));
}

std::string Node::ClassName() const {
  RequireElement("Node.className");
  return std::string(detail::AttributeOrEmpty(node_, "class"));
}

std::string Node::Title() const {
  RequireElement("Node.title");
  return std::string(detail::AttributeOrEmpty(node_, "title"));
}

std::string Node::Name() const {
  RequireElement("Node.name");
  return std::string(detail::AttributeOrEmpty(node_, "name"));
}

std::optional<std::string> Node::GetAttribute(std::string_view name) const {
  RequireElement("Node.getAttribute");
  const xmlAttr* a = detail::FindAttribute(node_, LowerAscii(name));
  if (a == nullptr) return std::nullopt;
  return std::string(detail::AttributeView(a));
}

std::string Node::Href() const {
  RequireElement("Node.href");
  const xmlAttr* a = detail::FindAttribute(node_, "href");
  return a != nullptr ? detail::ResolveUrl(detail::AttributeView(a), tree_->Url()) : std::string();
}

std::string Node::Src() const {
  RequireElement("Node.src");
  const xmlAttr* a = detail::FindAttribute(node_, "src");
  return a != nullptr ? detail::ResolveUrl(detail::AttributeView(a), tree_->Url()) : std::string();
}

std::string Node::Search() const { return detail::UrlSearch(Href()); }
std::string Node::Pathname() const { return detail::UrlPathname(Href()); }

std::string Node::Action() const {
  RequireElement("Node.action");
  return std::string(detail::AttributeOrEmpty(node_, "action"));
}

std::string Node::InnerText() const {
  RequireElement("Node.innerText");
  return detail::InnerText(node_);
}

std::string Node::InnerHTML() const {
  RequireElement("Node.innerHTML");
  return detail::InnerHtml(node_);
}

std::string Node::OuterHTML() const { return detail::OuterHtml(node_); }

void Node::SetInnerHTML(std::string_view html) {
  RequireElement("Node.innerHTML");
  if (detail::IsInnerHtmlReadOnly(detail::Name(node_))) {
    com::Raise(detail::kErrUnknownRuntime, "html.Node.innerHTML", "Unknown runtime error");
  }
  const detail::ParsedPage fragment = detail::ParseFragment(html);
  const xmlNode* body = detail::FragmentBody(fragment.doc.get());
  OwnedNodeList copy;
  if (body != nullptr && body->children != nullptr) {
    copy.reset(xmlDocCopyNodeList(tree_->Doc(), body->children));
    if (!copy) throw std::bad_alloc();
    CopyGapMarks(body->children, copy.get());
  }
  while (node_->children != nullptr) {
    xmlNode* old = node_->children;
    xmlUnlinkNode(old);
    tree_->Keep(old);
  }
  if (copy) xmlAddChildList(node_, copy.release());
  tree_->ForgetScripts();
}

std::optional<Node> Node::ParentElement() const {
  const xmlNode* p = node_->parent;
  if (p == nullptr || !detail::IsElement(p)) return std::nullopt;
  return NodeAccess::MakeNode(tree_, p);
}

std::optional<Node> Node::FirstChild() const {
  for (const xmlNode* c = node_->children; c != nullptr; c = c->next) {
    if (detail::IsModelNode(c)) return NodeAccess::MakeNode(tree_, c);
  }
  return std::nullopt;
}

std::optional<Node> Node::NextSibling() const {
  const xmlNode* n = detail::NextModelSibling(node_);
  if (n == nullptr) return std::nullopt;
  return NodeAccess::MakeNode(tree_, n);
}

std::optional<Node> Node::PreviousSibling() const {
  const xmlNode* n = detail::PreviousModelSibling(node_);
  if (n == nullptr) return std::nullopt;
  return NodeAccess::MakeNode(tree_, n);
}

NodeList Node::ChildNodes() const {
  std::vector<const xmlNode*> nodes;
  if (detail::IsElement(node_)) {
    for (const xmlNode* c = node_->children; c != nullptr; c = c->next) {
      if (detail::IsModelNode(c)) nodes.push_back(c);
    }
  }
  return detail::MakeList(tree_, nodes);
}

NodeList Node::Children() const {
  std::vector<const xmlNode*> nodes;
  if (detail::IsElement(node_)) {
    for (const xmlNode* c = node_->children; c != nullptr; c = c->next) {
      if (detail::IsElement(c)) nodes.push_back(c);
    }
  }
  return detail::MakeList(tree_, nodes);
}

NodeList Node::GetElementsByTagName(std::string_view tag_name) const {
  RequireElement("Node.getElementsByTagName");
  const std::string wanted = LowerAscii(tag_name);
  std::vector<const xmlNode*> nodes;
  const auto take = [&](const xmlNode* n) {
    if (wanted == "*" || detail::Name(n) == wanted) nodes.push_back(n);
  };
  detail::ForEachElementBelow(node_, take);
  if (detail::Name(node_) == "form") {
    for (const xmlNode* control : tree_->OutsideControls(node_)) take(control);
  }
  return detail::MakeList(tree_, nodes);
}

std::optional<Node> Node::All(std::string_view name) const {
  RequireElement("Node.all");
  if (name.empty()) return std::nullopt;
  const auto named = [&](const xmlNode* n) {
    return detail::EqualsAsciiNoCase(detail::AttributeOrEmpty(n, "name"), name) ||
           detail::EqualsAsciiNoCase(detail::AttributeOrEmpty(n, "id"), name);
  };
  const xmlNode* found = detail::FindElementBelow(node_, named);
  if (found == nullptr && detail::Name(node_) == "form") {
    for (const xmlNode* control : tree_->OutsideControls(node_)) {
      if (named(control)) {
        found = control;
        break;
      }
    }
  }
  if (found == nullptr) return std::nullopt;
  return NodeAccess::MakeNode(tree_, found);
}

Window Node::ContentWindow() const {
  if (!detail::IsElement(node_) || !detail::IsFrameElement(detail::Name(node_))) {
    detail::RaiseNotOffered("Node.contentWindow");
  }
  return NodeAccess::MakeWindow(tree_, node_);
}

void Node::Click() const {
  RequireElement("Node.click");
  const auto& handler = tree_->click;
  if (!handler || !*handler) {
    com::Raise(com::kErrNoSuchMember, "html.Node.click", "Only documents of the host's browser can be clicked");
  }
  (*handler)(*this);
}

}  // namespace html
