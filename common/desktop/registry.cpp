// clsRegistry: the cursor's properties, key operations and enumerations.

#include "common/desktop/registry.h"

#include "platform/com/error.h"

namespace korm {
namespace {

constexpr const char* kErrorSource = "KormCommon.cRegistry";

}  // namespace

clsRegistry::clsRegistry() : store_(RegistryStore::DefaultPath()) {}

void clsRegistry::Fail(int32_t number, const std::string& description) const {
  com::Raise(number, kErrorSource, description);
}

void clsRegistry::Machine(const std::string& value) {
  if (value.size() < 3) {
    machine_.clear();
  } else if (value.starts_with("\\\\")) {
    machine_ = value;
  } else {
    machine_ = "\\\\" + value;
  }
}

bool clsRegistry::KeyExists() const { return store_.KeyExists(classKey_, sectionKey_); }

bool clsRegistry::CreateKey() {
  if (!store_.CreateKey(classKey_, sectionKey_)) Fail(26001, "Failed to create registry Key: '" + sectionKey_);
  return true;
}

bool clsRegistry::DeleteKey() {
  if (!store_.DeleteKey(classKey_, sectionKey_)) {
    Fail(26001, "Failed to delete registry Key: '" + std::to_string(static_cast<int32_t>(classKey_)) +
                    "',Section: '" + sectionKey_);
  }
  return true;
}

bool clsRegistry::DeleteValue() {
  const std::string k = std::to_string(static_cast<int32_t>(classKey_));
  switch (store_.DeleteValue(classKey_, sectionKey_, valueKey_)) {
    case RegistryStore::DeleteResult::Deleted: return true;
    case RegistryStore::DeleteResult::NoKey:
      Fail(26001, "Failed to open key '" + k + "',Section: '" + sectionKey_ + "' for delete access");
    case RegistryStore::DeleteResult::NoValue: break;
  }
  Fail(26001, "Failed to delete registry Key: '" + k + "',Section: '" + sectionKey_ + "',Key: '" + valueKey_);
}

bool clsRegistry::EnumerateValues(std::vector<std::string>& sKeyNames, int32_t& iKeyCount) const {
  sKeyNames = store_.ValueNames(classKey_, sectionKey_).value_or(std::vector<std::string>{});
  iKeyCount = static_cast<int32_t>(sKeyNames.size());
  return true;
}

bool clsRegistry::EnumerateSections(std::vector<std::string>& sSect, int32_t& iSectCount) const {
  sSect = store_.SubKeyNames(classKey_, sectionKey_).value_or(std::vector<std::string>{});
  iSectCount = static_cast<int32_t>(sSect.size());
  return true;
}

}  // namespace korm
