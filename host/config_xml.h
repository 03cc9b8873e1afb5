#pragma once
// Small readers of the configuration file's XML (libxml2) that the host's
// commands share.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/file_handle.h"

namespace brivo::host {

struct FreeXmlDoc {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, FreeXmlDoc>;

// The attribute's text; empty when the element has none.
std::string XmlAttribute(xmlNode* node, const char* name);
bool IsXmlElement(xmlNode* node, const char* tag);

// Holds the configuration file against other writers, from the reading
// of what a change starts from to the writing of the result: an exclusive
// lock on a lock file of its own beside it (file + ".lock"), waited for.
// When it cannot be taken, throws as a failed write of file does (its
// folder takes no file), unless the caller may go on without it (needed
// false: a caller that writes nothing then).
class ConfigurationLock {
 public:
  explicit ConfigurationLock(const std::string& file, bool needed = true);

 private:
  korm::FileHandle fd_;
};

// Writes bytes as the configuration file file, readable by its owner only:
// beside it first under a name of its own, read back as the commands read
// it (and passed to check, when given, which says whether it holds what was
// meant), and only then moved over the old one, so a failed write never
// leaves an unreadable configuration. Throws naming the file and the cause
// (and that the old one is kept, when there was one). The caller holds the
// ConfigurationLock.
void WriteConfigurationFile(const std::string& file, std::string_view bytes,
                            const std::function<bool(xmlDoc&)>& check = {});

}  // namespace brivo::host
