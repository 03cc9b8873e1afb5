#include "common/desktop/subclass_registry.h"

namespace korm::modSubclass {

Registry& Registry::ForThread() {
  thread_local Registry registry;
  return registry;
}

intptr_t Registry::Get(const std::string& key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? 0 : it->second;
}

void Registry::Set(const std::string& key, intptr_t value) {
  if (value == 0) {
    entries_.erase(key);
  } else {
    entries_[key] = value;
  }
}

void Registry::DropMessages(int32_t hwnd) {
  const std::string prefix = std::to_string(hwnd) + "#";
  for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.starts_with(prefix);) {
    it = entries_.erase(it);
  }
}

intptr_t RegistryEntry(std::string_view key) { return Registry::ForThread().Get(std::string(key)); }

std::size_t RegistrySize() { return Registry::ForThread().Size(); }

}  // namespace korm::modSubclass
