#include "engine/runtime/timeout_setting.h"

#include <optional>
#include <vector>

#include "platform/com/error.h"
#include "platform/com/variant.h"

namespace brivo {
namespace {

// A time-out field as a number of milliseconds, read by the runtime's own
// number rules: "nan", "inf" and "0x10" are no numbers, and a value beyond a
// Long (1e12) keeps the default instead of overflowing.
std::optional<int32_t> ReadTimeout(const std::string& field) {
  const com::Variant value(field);
  if (!value.IsNumeric()) return std::nullopt;
  try {
    return value.ToInt32();
  } catch (const com::ComError&) {
    return std::nullopt;
  }
}

}  // namespace

std::string TrimmedTimeoutSetting(const std::string& setting) {
  const size_t b = setting.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return setting.substr(b, setting.find_last_not_of(' ') - b + 1);
}

SiteTimeouts ReadTimeoutSetting(const std::string& setting) {
  SiteTimeouts timeouts;
  const std::string trimmed = TrimmedTimeoutSetting(setting);
  if (trimmed.empty()) return timeouts;
  std::vector<std::string> fields;
  size_t from = 0;
  for (;;) {
    const size_t comma = trimmed.find(',', from);
    fields.push_back(
        TrimmedTimeoutSetting(trimmed.substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  if (fields.size() < 4) return timeouts;
  int32_t* targets[] = {&timeouts.resolveMs, &timeouts.connectMs, &timeouts.sendMs, &timeouts.receiveMs};
  for (size_t i = 0; i < 4; ++i) {
    if (const auto ms = ReadTimeout(fields[i])) *targets[i] = *ms;
  }
  return timeouts;
}

}  // namespace brivo
