/*
 * Reads a setting as a positive bound; zero, negative and unreadable values all give way to its
 * default.
 */
#include "adapters/frame/bound_setting.h"

#include <charconv>

#include "engine/adapter_runtime.h"

namespace brivo::adapters {

int32_t BoundSetting(const HostSetting& setting) {
  try {
    const int32_t bound = com::Variant(CaseServer(setting)).ToInt32();
    if (bound > 0) return bound;
  } catch (const com::ComError&) {
    // An unreadable setting keeps the default bound.
  }
  int32_t fallback = 0;
  // On text without leading digits from_chars writes nothing, so the result stays 0.
  std::from_chars(setting.defaultServer.data(), setting.defaultServer.data() + setting.defaultServer.size(), fallback);
  return fallback;
}

}  // namespace brivo::adapters
