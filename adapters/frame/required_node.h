#pragma once
// A node a page must have: its absence is the "object not set" error the
// item's trap records, as the page script's own lookups would raise.

#include <optional>
#include <string>
#include <string_view>

#include "engine/adapter_runtime.h"

namespace brivo::adapters {

inline html::Node Need(const std::optional<html::Node>& node, std::string_view what) {
  if (!node) com::Raise(com::kErrObjectNotSet, std::string(what));
  return *node;
}

}  // namespace brivo::adapters
