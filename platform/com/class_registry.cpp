#include "platform/com/class_registry.h"

#include <algorithm>
#include <cctype>

#include "platform/com/error.h"

namespace com {

bool ClassRegistry::CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

ClassRegistry& ClassRegistry::Instance() {
  static ClassRegistry registry;
  return registry;
}

void ClassRegistry::Register(std::string_view progId, Factory factory) {
  std::lock_guard lock(mutex_);
  factories_[std::string(progId)] = std::move(factory);
}

bool ClassRegistry::IsRegistered(std::string_view progId) const {
  std::lock_guard lock(mutex_);
  return factories_.count(std::string(progId)) != 0;
}

ClassRegistry::Factory ClassRegistry::Find(std::string_view progId) const {
  std::lock_guard lock(mutex_);
  const auto found = factories_.find(std::string(progId));
  return found == factories_.end() ? Factory{} : found->second;
}

ObjectRef ClassRegistry::Create(std::string_view progId) const {
  Factory factory;
  {
    std::lock_guard lock(mutex_);
    auto it = factories_.find(std::string(progId));
    if (it == factories_.end()) {
      Raise(kErrCannotCreateObject, std::string(progId),
            RuntimeErrorText(kErrCannotCreateObject) + ": " + std::string(progId));
    }
    factory = it->second;
  }
  return factory();
}

std::vector<std::string> ClassRegistry::ProgIds() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [id, f] : factories_) out.push_back(id);
  return out;
}

ObjectRef CreateObject(std::string_view progId) { return ClassRegistry::Instance().Create(progId); }

}  // namespace com
