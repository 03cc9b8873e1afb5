#include "bll/case_hosts.h"

#include <cctype>
#include <string_view>

#include "bll/bll_state.h"
#include "bll/setting_source.h"

namespace brivo {

namespace {

// The length of an http:// or https:// scheme value begins with (any letter
// case); 0 when it has neither.
std::size_t SchemeLength(std::string_view value) {
  for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (value.size() < scheme.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < scheme.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(value[i])) == scheme[i];
    if (same) return scheme.size();
  }
  return 0;
}

}  // namespace

std::string CaseServer(const HostSetting& setting) {
  if (const auto& settings = ThreadBllState().g_Settings) {
    std::string value = settings->Get(std::string(setting.key));
    // Paths are joined on with their own "/": a server given with a
    // trailing one would ask "//netacgi/...".
    if (const std::size_t scheme = SchemeLength(value); scheme != 0) {
      while (value.size() > scheme + 1 && value.back() == '/') value.pop_back();
    }
    if (!value.empty()) return value;
  }
  return std::string(setting.defaultServer);
}

}  // namespace brivo
