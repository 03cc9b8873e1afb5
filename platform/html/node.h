#pragma once
// A node of an HTML document with the classic browser's object model:
// element, text or comment. A node handle shares ownership of its document's
// tree, so it stays valid after the Document is rewritten or gone. A document
// and its nodes are used by one thread at a time.
//
// The tree is the parsed page after two repairs the classic browser made
// (normalize.h): white-space-only text between elements is dropped, and the
// rows that stand directly in a TABLE get a TBODY.
//
// Element members raise com::ComError 438 ("Object doesn't support this
// property or method") on text and comment nodes, and the table and frame
// members on elements of other kinds, as a late-bound call would.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/html/window.h"

struct _xmlNode;

namespace html {

class NodeList;

// Numbered as the DOM numbers node types.
enum class NodeKind : int32_t { kElement = 1, kText = 3, kComment = 8 };

class Node {
 public:
  NodeKind NodeType() const noexcept;
  // The upper-case tag name of an element, "#text" or "#comment".
  std::string NodeName() const;
  // The text of a text or comment node as it reads (entities resolved);
  // empty for an element.
  std::string NodeValue() const;

  // --- element identity and attributes ---
  std::string TagName() const;  // upper case: "TABLE"
  std::string Id() const;
  std::string ClassName() const;
  std::string Title() const;
  std::string Name() const;
  // The attribute as written in the page (name without regard to case); none
  // when absent, empty for an attribute without value ("checked").
  std::optional<std::string> GetAttribute(std::string_view name) const;

  // --- addresses, resolved against the document's URL ---
  // A link's href (A, AREA, LINK) or a source (IMG, FRAME, IFRAME, SCRIPT,
  // INPUT); empty when the attribute is absent. Addresses with a scheme of
  // their own ("javascript:...") come back as written.
  std::string Href() const;
  std::string Src() const;
  // Parts of the resolved href: the query with its "?" (empty when none),
  // and the path without its leading "/", as the classic browser gave it.
  std::string Search() const;
  std::string Pathname() const;
  // A form's action as written in the page.
  std::string Action() const;

  // --- text and markup ---
  // The rendered text with the classic browser's line rules (inner_text.h).
  std::string InnerText() const;
  // The content in the classic browser's markup form (serializer.h).
  std::string InnerHTML() const;
  std::string OuterHTML() const;
  // Replaces the content with a parsed fragment. Raises 600 on elements whose
  // innerHTML the classic browser kept read-only (TABLE, TBODY, TR, HEAD,
  // void elements, ...). Handles to the removed children stay valid.
  void SetInnerHTML(std::string_view html);

  // --- navigation ---
  std::optional<Node> ParentElement() const;
  std::optional<Node> FirstChild() const;
  std::optional<Node> NextSibling() const;
  std::optional<Node> PreviousSibling() const;
  NodeList ChildNodes() const;  // elements, texts and comments
  NodeList Children() const;    // elements only
  // Descendant elements by tag name without regard to case, "*" for all,
  // in document order. A FORM adds the controls that belong to it but stand
  // after its element, where misnested markup ended it early
  // ("<td><form></td><td><input></td></form>"), as the classic browser kept
  // them in the form.
  NodeList GetElementsByTagName(std::string_view tag_name) const;
  // The form's `all(name)`: the first descendant whose name or id is `name`
  // (ASCII letters without regard to case); for a FORM also its controls
  // that stand after its element.
  std::optional<Node> All(std::string_view name) const;

  // --- tables ---
  // A TABLE's own rows in document order: its TR children and those of its
  // THEAD, TBODY and TFOOT (also through a FORM that the page put between
  // them), never a nested table's. On THEAD, TBODY, TFOOT: their rows.
  NodeList Rows() const;
  // A TR's TD and TH cells.
  NodeList Cells() const;
  // A cell's rowspan; 1 when absent or not a positive number.
  int32_t RowSpan() const;

  // --- form controls ---
  // INPUT: its value ("on" for a check box or radio button without one);
  // TEXTAREA: its text; SELECT: the value of the selected option (the first
  // option when none is marked); OPTION: its value attribute (the classic
  // browser did not fall back to the text); LI: its number, "0" when none;
  // others: the value attribute.
  std::string Value() const;
  void SetValue(std::string_view value);
  bool Checked() const;
  bool Disabled() const;
  // INPUT: the type in lower case, "text" when absent; others: the type
  // attribute in lower case.
  std::string Type() const;

  // --- frames and the host's browser ---
  // The window of a FRAME or IFRAME element.
  Window ContentWindow() const;
  // Clicks the element. Only documents of the host's browser offer this (the
  // host sets a click handler); elsewhere it raises 438.
  void Click() const;

  friend bool operator==(const Node& a, const Node& b) noexcept { return a.node_ == b.node_; }

 private:
  friend struct detail::NodeAccess;
  Node(std::shared_ptr<detail::Tree> tree, _xmlNode* node) noexcept : tree_(std::move(tree)), node_(node) {}

  void RequireElement(const char* member) const;

  std::shared_ptr<detail::Tree> tree_;
  _xmlNode* node_;
};

// A collection of nodes, taken when asked for (not live).
class NodeList {
 public:
  NodeList() = default;
  explicit NodeList(std::vector<Node> nodes) : nodes_(std::move(nodes)) {}

  // `length`
  int32_t Length() const noexcept { return static_cast<int32_t>(nodes_.size()); }
  // `item(index)`: none outside 0 .. Length() - 1.
  std::optional<Node> Item(int32_t index) const {
    if (index < 0 || index >= Length()) return std::nullopt;
    return nodes_[static_cast<std::size_t>(index)];
  }

  std::vector<Node>::const_iterator begin() const noexcept { return nodes_.begin(); }
  std::vector<Node>::const_iterator end() const noexcept { return nodes_.end(); }

 private:
  std::vector<Node> nodes_;
};

}  // namespace html
