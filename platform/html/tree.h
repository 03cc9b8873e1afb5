#pragma once
// One parsed page: the libxml2 document, the subtrees that were taken out of
// it but may still have handles, the pages attached to its frames, the host's
// click handler, the script globals read from it and the form controls that
// stand outside their form's element. Internal.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/html/document.h"
#include "platform/html/libxml.h"
#include "platform/html/parse.h"
#include "platform/html/script_globals.h"

namespace html::detail {

using ClickHandler = std::function<void(const Node&)>;

class Tree {
 public:
  Tree(ParsedPage page, std::string url)
      : doc_(std::move(page.doc)),
        dropped_(std::move(page.dropped)),
        forms_(std::move(page.forms)),
        url_(std::move(url)) {}

  xmlDoc* Doc() const noexcept { return doc_.get(); }
  // The HTML element; the parser always makes one.
  xmlNode* Root() const noexcept { return xmlDocGetRootElement(doc_.get()); }
  const std::string& Url() const noexcept { return url_; }

  // Keeps a subtree that left the page (it may have handles) alive as long
  // as the page.
  void Keep(xmlNode* unlinked) {
    OwnedNode owned(unlinked);
    detached_.push_back(std::move(owned));
  }

  void AttachFrame(const xmlNode* frame, Document page) { frames_.insert_or_assign(frame, std::move(page)); }
  const Document* FrameDocument(const xmlNode* frame) const {
    const auto it = frames_.find(frame);
    return it != frames_.end() ? &it->second : nullptr;
  }
  const std::unordered_map<const xmlNode*, Document>& Frames() const noexcept { return frames_; }

  std::shared_ptr<const ClickHandler> click;

  // The controls of a FORM that stand outside its element and are still in
  // the page (form_controls.h).
  std::vector<const xmlNode*> OutsideControls(const xmlNode* form) const;

  // Read when first asked for, again after the page changed.
  const ScriptGlobals& Scripts();
  void ForgetScripts() noexcept { scripts_.reset(); }

 private:
  // Declared after the document, so freed before it: their names and text
  // may live in its dictionary.
  DocPtr doc_;
  OwnedNodeList dropped_;
  FormControls forms_;
  std::vector<OwnedNode> detached_;
  std::string url_;
  std::unordered_map<const xmlNode*, Document> frames_;
  std::optional<ScriptGlobals> scripts_;
};

struct DocumentState {
  std::shared_ptr<Tree> tree;
  std::shared_ptr<const ClickHandler> click;

  // The controls of a FORM that stand outside its element and are still in
  // the page (form_controls.h).
  std::vector<const xmlNode*> OutsideControls(const xmlNode* form) const;
};

// Builds the public handles; the one friend of Node, Window and Document.
struct NodeAccess {
  static Node MakeNode(std::shared_ptr<Tree> tree, const xmlNode* node) {
    return Node(std::move(tree), const_cast<xmlNode*>(node));
  }
  static Window MakeWindow(std::shared_ptr<Tree> tree, const xmlNode* frame) {
    return Window(std::move(tree), const_cast<xmlNode*>(frame));
  }
  static xmlNode* Raw(const Node& node) noexcept { return node.node_; }
  static const std::shared_ptr<Tree>& TreeOf(const Node& node) noexcept { return node.tree_; }
  static xmlNode* Raw(const Window& window) noexcept { return window.frame_; }
  static const std::shared_ptr<Tree>& TreeOf(const Window& window) noexcept { return window.tree_; }
  static const std::shared_ptr<DocumentState>& StateOf(const Document& doc) noexcept { return doc.state_; }
};

// Elements of a list of raw nodes as handles.
NodeList MakeList(const std::shared_ptr<Tree>& tree, const std::vector<const xmlNode*>& nodes);

}  // namespace html::detail
