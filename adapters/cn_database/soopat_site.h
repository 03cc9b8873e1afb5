#pragma once
// What the pieces of the SooPAT adapter share: its class name, the site's
// server root, elements looked up by class, and the rule that gives a
// number its case type and country.

#include <optional>
#include <string>
#include <string_view>

#include "engine/adapter_runtime.h"

namespace brivo::adapters::soopat {

inline constexpr std::string_view kClassName = "clsSooPATServer";

// The site's address up to the first "/" after its host; every request is
// this root followed by a path.
std::string ServerRoot();

// The first element of the class (and tag, "*" for any) under root.
std::optional<html::Node> FirstOfClass(const html::Node& root, std::string_view cls, std::string_view tag);
std::optional<html::Node> FirstOfClass(const html::Document& root, std::string_view cls, std::string_view tag);

// CaseTypeID and CountryCode from an application number: one that starts
// with "CN" (any letter case) or a digit is Chinese with its type from the
// number; any other gets type "99" and its first two characters as country.
void SetTypeAndCountry(CaseInfo& c, const std::string& appNO);

}  // namespace brivo::adapters::soopat
