#pragma once
// The Canadian database's pages give a field's value in the node after its
// labelled element; blank text between the two is not the value.

#include <optional>

#include "engine/text/trim.h"
#include "platform/html/document.h"

namespace brivo::adapters {

inline std::optional<html::Node> CaValueNode(const html::Node& label) {
  std::optional<html::Node> next = label.NextSibling();
  while (next && next->NodeType() == html::NodeKind::kText && TrimBlanks(next->NodeValue()).empty())
    next = next->NextSibling();
  return next;
}

}  // namespace brivo::adapters
