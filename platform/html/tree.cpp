#include "platform/html/tree.h"

#include "platform/html/dom.h"
#include "platform/html/element_kinds.h"

namespace html::detail {
namespace {

bool ContainsVbScript(std::string_view s) {
  constexpr std::string_view kWord = "vbscript";
  for (std::size_t i = 0; i + kWord.size() <= s.size(); ++i) {
    if (EqualsAsciiNoCase(s.substr(i, kWord.size()), kWord)) return true;
  }
  return false;
}

}  // namespace

const ScriptGlobals& Tree::Scripts() {
  if (!scripts_) {
    ScriptGlobals globals;
    ForEachElementBelow(Root(), [&](const xmlNode* n) {
      if (Name(n) != "script" || FindAttribute(n, "src") != nullptr) return;
      if (ContainsVbScript(AttributeOrEmpty(n, "type")) || ContainsVbScript(AttributeOrEmpty(n, "language"))) return;
      ReadScriptGlobals(TextContent(n), globals);
    });
    scripts_ = std::move(globals);
  }
  return *scripts_;
}

std::vector<const xmlNode*> Tree::OutsideControls(const xmlNode* form) const {
  std::vector<const xmlNode*> out;
  const auto it = forms_.find(form);
  if (it == forms_.end()) return out;
  const xmlNode* root = Root();
  for (const xmlNode* control : it->second) {
    const xmlNode* a = control;
    while (a != nullptr && a != root) a = a->parent;
    if (a == root) out.push_back(control);
  }
  return out;
}

NodeList MakeList(const std::shared_ptr<Tree>& tree, const std::vector<const xmlNode*>& nodes) {
  std::vector<Node> handles;
  handles.reserve(nodes.size());
  for (const xmlNode* n : nodes) handles.push_back(NodeAccess::MakeNode(tree, n));
  return NodeList(std::move(handles));
}

}  // namespace html::detail
