#pragma once
// The page forms several sites read: a document's whole markup as the
// browser writes it, and a plain fetch whose text stays in the last response
// (no cookie capture, nothing loaded into the scratch document).

#include <string>

#include "engine/adapter_runtime.h"

namespace brivo::adapters {

inline std::string PageHtml(const html::Document& doc) {
  const auto root = doc.DocumentElement();
  return root ? root->InnerHTML() : std::string();
}

inline bool Fetch(const std::string& address, const std::string& method = "GET", const std::string& body = "") {
  return modCommon::GetHtmlPage(address, method, body, "", false, nullptr, false);
}

}  // namespace brivo::adapters
