#include "platform/pdf/named_links.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <exception>
#include <memory>
#include <new>
#include <string>

namespace pdf::detail {

namespace {

// A file's named destinations, its tree opened on the first name asked.
class Names {
 public:
  explicit Names(QPDF& pdf) : pdf_(pdf) {}

  // The destination (an array) that a name or a string names; null when the
  // file holds none. Writers mix the two forms, so each is looked up in both
  // places.
  QPDFObjectHandle Find(QPDFObjectHandle name) {
    std::string key;
    if (name.isName()) {
      key = name.getName().substr(1);
    } else if (name.isString()) {
      key = name.getUTF8Value();
    } else {
      return QPDFObjectHandle::newNull();
    }
    QPDFObjectHandle found = FromTree(key);
    if (!found.isArray() && !found.isDictionary()) found = FromDictionary(key);
    // A destination may stand in a dictionary, under /D.
    if (found.isDictionary()) found = found.getKey("/D");
    return found.isArray() ? found : QPDFObjectHandle::newNull();
  }

 private:
  QPDFObjectHandle FromTree(const std::string& key) {
    if (!treeOpened_) {
      treeOpened_ = true;
      QPDFObjectHandle names = pdf_.getRoot().getKey("/Names");
      QPDFObjectHandle dests = names.isDictionary() ? names.getKey("/Dests") : QPDFObjectHandle::newNull();
      // Read as it is: the file is not mended.
      if (dests.isDictionary()) tree_ = std::make_unique<QPDFNameTreeObjectHelper>(dests, pdf_, false);
    }
    QPDFObjectHandle value = QPDFObjectHandle::newNull();
    if (!tree_) return value;
    try {
      if (!tree_->findObject(key, value)) value = QPDFObjectHandle::newNull();
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      // A tree qpdf cannot read names nothing: the link stays as it was.
      tree_.reset();
      value = QPDFObjectHandle::newNull();
    }
    return value;
  }

  QPDFObjectHandle FromDictionary(const std::string& key) {
    QPDFObjectHandle dests = pdf_.getRoot().getKey("/Dests");
    return dests.isDictionary() ? dests.getKey("/" + key) : QPDFObjectHandle::newNull();
  }

  QPDF& pdf_;
  bool treeOpened_ = false;
  std::unique_ptr<QPDFNameTreeObjectHelper> tree_;
};

void Resolve(Names& names, QPDFObjectHandle holder, const std::string& key) {
  QPDFObjectHandle dest = holder.getKey(key);
  if (!dest.isName() && !dest.isString()) return;
  QPDFObjectHandle found = names.Find(dest);
  if (found.isNull()) return;
  holder.replaceKey(key, found.isIndirect() ? found : found.shallowCopy());
}

}  // namespace

QPDFObjectHandle FindNamedDestination(QPDF& source, QPDFObjectHandle name) {
  Names names(source);
  return names.Find(name);
}

void ResolveNamedLinks(QPDF& source, const std::vector<QPDFObjectHandle>& pages) {
  Names names(source);
  for (QPDFObjectHandle page : pages) {
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) continue;
    for (QPDFObjectHandle annot : annots.aitems()) {
      if (!annot.isDictionary()) continue;
      Resolve(names, annot, "/Dest");
      QPDFObjectHandle action = annot.getKey("/A");
      if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo")) Resolve(names, action, "/D");
    }
  }
}

}  // namespace pdf::detail
