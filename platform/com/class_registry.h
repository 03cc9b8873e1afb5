#pragma once
// The process-wide map from ProgID ("BrivoBll.CaseInfo") to a factory. Each
// library registers its classes from an explicit function at start.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/object.h"

namespace com {

class ClassRegistry {
 public:
  using Factory = std::function<ObjectRef()>;

  static ClassRegistry& Instance();

  // A second registration of the same ProgID replaces the first.
  void Register(std::string_view progId, Factory factory);
  bool IsRegistered(std::string_view progId) const;
  // The factory registered under the ProgID; empty when there is none.
  Factory Find(std::string_view progId) const;
  // Error 429 when no class is registered under the ProgID (compared without
  // regard to case, as ProgIDs are).
  ObjectRef Create(std::string_view progId) const;
  std::vector<std::string> ProgIds() const;

 private:
  struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Factory, CaseInsensitiveLess> factories_;
};

// Shorthand for ClassRegistry::Instance().Create.
ObjectRef CreateObject(std::string_view progId);

}  // namespace com
