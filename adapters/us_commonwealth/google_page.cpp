#include "adapters/us_commonwealth/google_page.h"

#include "engine/adapter_runtime.h"
#include "engine/text/html_element_item.h"

namespace brivo::adapters::google {

std::optional<int32_t> PageLayout(const html::Document& page) {
  if (page.GetElementById("intl_patents_v")) return kInternational;
  if (page.GetElementById("metadata_v")) return kMetadata;
  return std::nullopt;
}

html::Node Root(const html::Document& page, int32_t layout) {
  const auto root = page.GetElementById(layout == kMetadata ? "metadata_v" : "intl_patents_v");
  if (!root) com::Raise(com::kErrObjectNotSet, "root");
  return *root;
}

std::optional<html::Node> FirstOfClass(const html::Node& container, std::string_view name) {
  const com::DictionaryRef found = modSearch::GetElementsByClassName(container, name, "*", true);
  if (!found || found->Empty()) return std::nullopt;
  return ElementOf(found->begin()->item);
}

std::optional<html::Node> SectionTable(const html::Document& page, std::string_view id) {
  const auto section = page.GetElementById(id);
  if (!section) return std::nullopt;
  const auto parent = section->ParentElement();
  if (!parent) return std::nullopt;
  return parent->GetElementsByTagName("table").Item(0);
}

std::string CellText(const html::Node& row, int32_t index) {
  const auto cell = row.Cells().Item(index);
  if (!cell) com::Raise(com::kErrObjectNotSet, "cell");
  return std::string(TrimBlanks(cell->InnerText()));
}

}  // namespace brivo::adapters::google
