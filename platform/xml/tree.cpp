#include "platform/xml/tree.h"

#include <new>

#include "platform/xml/libxml_memory.h"

namespace xml::detail {

std::shared_ptr<Tree> NewEmptyTree() {
  xml::StartLibxml();
  DocPtr doc(xmlNewDoc(XmlChars("1.0")));
  if (!doc) throw std::bad_alloc();
  return std::make_shared<Tree>(std::move(doc));
}

}  // namespace xml::detail
