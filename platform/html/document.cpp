#include "platform/html/document.h"

#include "platform/com/error.h"
#include "platform/html/dom.h"
#include "platform/html/element_kinds.h"
#include "platform/html/parse.h"
#include "platform/html/tree.h"

namespace html {
namespace {

using detail::LowerAscii;
using detail::NodeAccess;

// Whether `page` is `target` or shows it in one of its frames, at any depth.
bool Shows(const Document& page, const detail::DocumentState* target) {
  const auto& state = NodeAccess::StateOf(page);
  if (state.get() == target) return true;
  for (const auto& [frame, inner] : state->tree->Frames()) {
    if (Shows(inner, target)) return true;
  }
  return false;
}

}  // namespace

Document::Document() : state_(std::make_shared<detail::DocumentState>()) {
  state_->tree = std::make_shared<detail::Tree>(detail::ParsePage({}), std::string(kBlankUrl));
}

void Document::Write(std::string_view html, std::string_view url) {
  auto tree = std::make_shared<detail::Tree>(detail::ParsePage(html), std::string(url));
  tree->click = state_->click;
  state_->tree = std::move(tree);
}

const std::string& Document::URL() const noexcept { return state_->tree->Url(); }

std::optional<Node> Document::DocumentElement() const {
  const xmlNode* root = state_->tree->Root();
  if (root == nullptr) return std::nullopt;
  return NodeAccess::MakeNode(state_->tree, root);
}

std::optional<Node> Document::GetElementById(std::string_view id) const {
  const xmlNode* root = state_->tree->Root();
  if (root == nullptr || id.empty()) return std::nullopt;
  const auto matches = [&](const xmlNode* n) {
    return detail::EqualsAsciiNoCase(detail::AttributeOrEmpty(n, "id"), id) ||
           detail::EqualsAsciiNoCase(detail::AttributeOrEmpty(n, "name"), id);
  };
  const xmlNode* found = matches(root) ? root : detail::FindElementBelow(root, matches);
  if (found == nullptr) return std::nullopt;
  return NodeAccess::MakeNode(state_->tree, found);
}

NodeList Document::GetElementsByTagName(std::string_view tag_name) const {
  const std::string wanted = LowerAscii(tag_name);
  std::vector<const xmlNode*> nodes;
  if (const xmlNode* root = state_->tree->Root()) {
    detail::ForEachElementFrom(root, [&](const xmlNode* n) {
      if (wanted == "*" || detail::Name(n) == wanted) nodes.push_back(n);
    });
  }
  return detail::MakeList(state_->tree, nodes);
}

NodeList Document::GetElementsByName(std::string_view name) const {
  std::vector<const xmlNode*> nodes;
  if (const xmlNode* root = state_->tree->Root()) {
    detail::ForEachElementFrom(root, [&](const xmlNode* n) {
      const xmlAttr* a = detail::FindAttribute(n, "name");
      if (a != nullptr && detail::AttributeView(a) == name) nodes.push_back(n);
    });
  }
  return detail::MakeList(state_->tree, nodes);
}

FrameList Document::Frames() const {
  std::vector<Window> windows;
  if (const xmlNode* root = state_->tree->Root()) {
    detail::ForEachElementBelow(root, [&](const xmlNode* n) {
      if (detail::IsFrameElement(detail::Name(n))) windows.push_back(NodeAccess::MakeWindow(state_->tree, n));
    });
  }
  return FrameList(std::move(windows));
}

void Document::AttachFrameDocument(const Node& frame_element, const Document& frame_document) {
  const xmlNode* frame = NodeAccess::Raw(frame_element);
  if (NodeAccess::TreeOf(frame_element) != state_->tree || !detail::IsElement(frame) ||
      !detail::IsFrameElement(detail::Name(frame))) {
    com::Raise(com::kErrInvalidArgument, "html.Document.AttachFrameDocument", "The element is no frame of this page");
  }
  if (Shows(frame_document, state_.get())) {
    com::Raise(com::kErrInvalidArgument, "html.Document.AttachFrameDocument", "A page cannot be shown inside itself");
  }
  state_->tree->AttachFrame(frame, frame_document);
}

ScriptValue Document::GetScriptGlobal(std::string_view name) const {
  const ScriptValue* value = detail::FindScriptGlobal(state_->tree->Scripts(), name);
  if (value == nullptr) {
    com::Raise(com::kErrNoSuchMember, "html.Document.Script",
               "The page's script gives the global '" + std::string(name) + "' no value that can be read");
  }
  return *value;
}

void Document::SetClickHandler(std::function<void(const Node&)> handler) {
  state_->click = std::make_shared<const detail::ClickHandler>(std::move(handler));
  state_->tree->click = state_->click;
}

}  // namespace html
