#pragma once
// A site's TimeoutSetting, "resolve,connect,send,receive" in milliseconds,
// as the site's requests take it: those of its adapter and the pages the
// command line's browser loads from it.

#include <cstdint>
#include <string>

namespace brivo {

struct SiteTimeouts {
  int32_t resolveMs = 0;
  int32_t connectMs = 120000;
  int32_t sendMs = 120000;
  int32_t receiveMs = 120000;
};

// The time-outs the setting gives over the defaults: fewer than four fields
// keep every default, and a field that is no number keeps its own.
SiteTimeouts ReadTimeoutSetting(const std::string& setting);

// The setting without the blanks around it, as it is stored back.
std::string TrimmedTimeoutSetting(const std::string& setting);

}  // namespace brivo
