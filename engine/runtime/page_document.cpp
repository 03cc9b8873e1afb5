#include "engine/runtime/page_document.h"

#include <variant>

#include "engine/runtime/adapter_state.h"
#include "platform/com/error.h"

namespace brivo::modCommon {

html::Document& HtmlDoc() {
  auto* doc = std::get_if<html::Document>(&ThreadAdapterState().g_Doc);
  if (!doc) com::Raise(com::kErrObjectNotSet, "g_Doc");
  return *doc;
}

xml::Document& XmlDoc() {
  auto* doc = std::get_if<xml::Document>(&ThreadAdapterState().g_Doc);
  if (!doc) com::Raise(com::kErrObjectNotSet, "g_Doc");
  return *doc;
}

}  // namespace brivo::modCommon
