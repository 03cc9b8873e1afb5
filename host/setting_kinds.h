#pragma once
// The kind of value each known system setting holds (an address, a whole
// number, a number in a range), checked when a setting is set and, for the
// addresses, before a download of the sites that use them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivo::host {

enum class SettingKind {
  kAddress,  // a server: http:// or https:// and a host; empty: the real one
  kRange,    // a whole number from low to high
};

struct SettingRule {
  std::string_view key;
  SettingKind kind;
  int64_t low = 0;
  int64_t high = 0;
  std::string_view example;  // an address of the kind, for a refusal
  std::vector<int32_t> sites;  // the sites whose download asks the address
};

// The rule of a setting key; nullopt for a setting of free text.
const SettingRule* FindSettingRule(std::string_view key);

// The refusal of value for key's kind, in one line; empty when it fits.
std::string SettingValueProblem(std::string_view key, const std::string& value);

// The address settings a download of site asks.
std::vector<const SettingRule*> AddressSettingsOfSite(int32_t site);

}  // namespace brivo::host
