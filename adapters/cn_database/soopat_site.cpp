/*
 * Finds the first element of a class for the SooPAT code, under a node or in a whole document;
 * both forms share one helper.
 */
#include "adapters/cn_database/soopat_site.h"

#include "engine/text/html_element_item.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::soopat {

namespace {

std::optional<html::Node> First(const com::DictionaryRef& found) {
  // A null or empty dictionary becomes "no element", which callers can test; front() needs at
  // least one item.
  if (!found || found->Empty()) return std::nullopt;
  return ElementOf(found->Items().front());
}

}  // namespace

std::optional<html::Node> FirstOfClass(const html::Node& root, std::string_view cls, std::string_view tag) {
  return First(modSearch::GetElementsByClassName(std::optional<html::Node>(root), cls, tag, true));
}

std::optional<html::Node> FirstOfClass(const html::Document& root, std::string_view cls, std::string_view tag) {
  return First(modSearch::GetElementsByClassName(root, cls, tag, true));
}

}  // namespace brivo::adapters::soopat
