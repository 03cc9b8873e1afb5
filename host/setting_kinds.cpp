#include "host/setting_kinds.h"

#include <charconv>
#include <limits>

#include "host/address_check.h"
#include "host/host_texts.h"

namespace brivo::host {
namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Every setting the engine and the adapters read by a kind: the addresses
// with the sites whose download asks them, the counts and bounds with their
// range. The rest hold free text (names, cookies, passwords, file names).
const std::vector<SettingRule>& Rules() {
  static const std::vector<SettingRule> rules = {
      {"DFCacheDays", SettingKind::kRange, -1, kInt32Max, {}, {}},
      {"SIPOUrlCorrect", SettingKind::kRange, 0, 1, {}, {}},
      {"ListPageBound", SettingKind::kRange, 1, kInt32Max, {}, {}},
      {"DocPageBound", SettingKind::kRange, 1, kInt32Max, {}, {}},
      {"ZipEntryBound", SettingKind::kRange, 1, kInt32Max, {}, {}},
      {"CheckMemoryBound", SettingKind::kRange, 1, kInt32Max, {}, {}},
      {"CheckTimeBound", SettingKind::kRange, 1, kInt32Max, {}, {}},
      {"SIPOSearchServer", SettingKind::kAddress, 0, 0, "http://211.157.104.87:8080", {1}},
      {"SIPOLawStatusServer", SettingKind::kAddress, 0, 0, "http://211.157.104.87:8080", {1}},
      {"SIPOImageServer", SettingKind::kAddress, 0, 0, "http://211.157.104.87:8080", {1}},
      {"USPatFTServer", SettingKind::kAddress, 0, 0, "http://patft.uspto.gov", {30}},
      {"USAppFTServer", SettingKind::kAddress, 0, 0, "http://appft1.uspto.gov", {31}},
      {"USImageServer", SettingKind::kAddress, 0, 0, "http://patimg1.uspto.gov", {30, 31}},
      {"AUPOServer", SettingKind::kAddress, 0, 0, "http://pericles.ipaustralia.gov.au", {80}},
      {"INPOServer", SettingKind::kAddress, 0, 0, "http://ipindiaservices.gov.in", {110}},
      {"DEPATISnetServer", SettingKind::kAddress, 0, 0, "http://depatisnet.dpma.de", {50, 51}},
      {"DPMARegisterServer", SettingKind::kAddress, 0, 0, "https://register.dpma.de", {50, 51}},
      {"CNIPRPictureServer", SettingKind::kAddress, 0, 0, "http://pic.cnipr.com:8080", {5}},
      {"InnoJoyWebHost", SettingKind::kAddress, 0, 0, "http://www.innojoy.com", {252}},
      {"InnoJoyImageServer", SettingKind::kAddress, 0, 0, "http://www.innojoy.com", {252}},
      {"HKPORegister", SettingKind::kAddress, 0, 0, "http://esearch.ipd.gov.hk", {210}},
      {"PatentLensImageServer", SettingKind::kAddress, 0, 0, "http://www.patentlens.net", {240}},
  };
  return rules;
}

}  // namespace

const SettingRule* FindSettingRule(std::string_view key) {
  for (const SettingRule& rule : Rules()) {
    if (rule.key == key) return &rule;
  }
  return nullptr;
}

std::string SettingValueProblem(std::string_view key, const std::string& value) {
  const SettingRule* rule = FindSettingRule(key);
  // An empty value gives the setting's default back.
  if (!rule || value.empty()) return {};
  const std::string name(key);
  if (rule->kind == SettingKind::kAddress) {
    if (CheckAddressText(value) != AddressFault::kNone)
      return HostText("Host_SettingNeedsAddress", {name, std::string(rule->example), value});
    // The site's paths and queries are joined on after it: a query or a
    // fragment of its own would end up inside them.
    if (value.find_first_of("?#") != std::string::npos)
      return HostText("Host_SettingServerNoQuery", {name, std::string(rule->example), value});
    return {};
  }
  int64_t number = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec == std::errc() && end == value.data() + value.size() && number >= rule->low && number <= rule->high)
    return {};
  const bool whole = ec == std::errc::result_out_of_range || (ec == std::errc() && end == value.data() + value.size());
  if (!whole) return HostText("Host_SettingNeedsNumber", {name, value});
  // A number past the top names the top too: "of 1 or more" reads as if it
  // were taken.
  const bool tooLarge = ec == std::errc::result_out_of_range ? !value.starts_with('-') : number > rule->high;
  if (rule->high == kInt32Max && !tooLarge)
    return HostText("Host_SettingNeedsAtLeast", {name, std::to_string(rule->low), value});
  return HostText("Host_SettingNeedsRange", {name, std::to_string(rule->low), std::to_string(rule->high), value});
}

std::vector<const SettingRule*> AddressSettingsOfSite(int32_t site) {
  std::vector<const SettingRule*> rules;
  for (const SettingRule& rule : Rules()) {
    for (const int32_t s : rule.sites) {
      if (s == site) rules.push_back(&rule);
    }
  }
  return rules;
}

}  // namespace brivo::host
