#pragma once
// What the pieces of the SooPAT adapter share: its class name, the site's
// server root, elements looked up by class, and the rule that gives a
// number its case type and country.

#include <optional>
#include <string>
#include <string_view>

#include "engine/adapter_runtime.h"
#include "adapters/frame/chinese_numbers.h"
#include "adapters/frame/case_objects.h"

namespace brivo::adapters::soopat {

inline constexpr std::string_view kClassName = "clsSooPATServer";

// The first element of the class (and tag, "*" for any) under root.
std::optional<html::Node> FirstOfClass(const html::Node& root, std::string_view cls, std::string_view tag);
std::optional<html::Node> FirstOfClass(const html::Document& root, std::string_view cls, std::string_view tag);

}  // namespace brivo::adapters::soopat
