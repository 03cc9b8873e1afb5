#pragma once
// Small readers of the configuration file's XML (libxml2) that the host's
// commands share.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>

namespace brivo::host {

struct FreeXmlDoc {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, FreeXmlDoc>;

// The attribute's text; empty when the element has none.
std::string XmlAttribute(xmlNode* node, const char* name);
bool IsXmlElement(xmlNode* node, const char* tag);

}  // namespace brivo::host
