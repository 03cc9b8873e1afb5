#include "engine/runtime/session.h"

#include <chrono>
#include <cstdlib>
#include <string_view>

#include "bll/enums.h"
#include "common/clock.h"
#include "engine/runtime/adapter_state.h"
#include "platform/com/error.h"
#include "platform/text/utf16.h"

namespace brivo {

namespace {

constexpr int32_t kSiteEpoOps = 11;

bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
  const std::string t = text::FoldCase(text);
  const std::string p = text::FoldCase(part);
  return t.find(p) != std::string::npos;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The site's own choice: "IgnoreCertificateErrors=1" (or "True") among the
// entries of its settings text.
bool SiteAsksToIgnoreCertificates(std::string_view config) {
  while (!config.empty()) {
    const size_t end = config.find_first_of(";\r\n");
    const std::string_view entry = config.substr(0, end);
    const size_t eq = entry.find('=');
    if (eq != std::string_view::npos && text::EqualsIgnoreCase(Trim(entry.substr(0, eq)), "IgnoreCertificateErrors")) {
      const std::string_view value = Trim(entry.substr(eq + 1));
      return value == "1" || text::EqualsIgnoreCase(value, "True");
    }
    if (end == std::string_view::npos) break;
    config.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

namespace modSearch {

std::string GetResponseHeader(const http::Request* request, const std::string& strName) {
  if (request == nullptr) return {};
  try {
    if (!ContainsIgnoreCase(request->GetAllResponseHeaders(), strName)) return {};
    return request->GetResponseHeader(strName);
  } catch (const com::ComError&) {
    return {};
  }
}

}  // namespace modSearch

namespace modCommon {

std::string GetCookieValue(const std::string& strName) {
  AdapterState& s = ThreadAdapterState();
  if (!s.g_Http || !s.g_Common) return {};
  std::string value;
  s.g_Common->RegMatch(s.g_Http->GetAllResponseHeaders(), strName + "=(.*?);", value);
  return value;
}

int32_t WaitThrottle() {
  AdapterState& s = ThreadAdapterState();
  if (s.g_lngSite != kSiteEpoOps) return 0;
  const http::Request* request = s.g_Http.get();
  const std::string h = modSearch::GetResponseHeader(request, "X-Throttling-Control");
  if (h.empty() && ContainsIgnoreCase(modSearch::GetResponseHeader(request, "WWW-Authenticate"), "invalid_token")) {
    s.g_bLogin = false;
    return -1;
  }
  int32_t status = 0;
  try {
    if (request != nullptr) status = request->Status();
  } catch (const com::ComError&) {
    status = 0;
  }
  int pauseMs = 0;
  if (status == 403 || ContainsIgnoreCase(h, "Overloaded")) {
    pauseMs = 15000;
  } else if (ContainsIgnoreCase(h, "busy")) {
    pauseMs = 5000;
  } else if (ContainsIgnoreCase(h, "red")) {
    pauseMs = 10000;
  } else if (ContainsIgnoreCase(h, "yellow")) {
    pauseMs = 5000;
  }
  if (pauseMs > 0) korm::CurrentClock().Sleep(std::chrono::milliseconds(pauseMs));
  return 0;
}

bool IgnoresCertificateErrors(int32_t lngSite, const std::string& strSiteConfig) {
  if (SiteAsksToIgnoreCertificates(strSiteConfig)) return true;
  const char* raw = std::getenv("BRIVO_IGNORE_CERTIFICATE_ERRORS");
  if (raw == nullptr) return false;
  const std::string_view setting = Trim(raw);
  if (setting == "1" || text::EqualsIgnoreCase(setting, "all")) return true;
  std::string_view rest = setting;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view field = Trim(rest.substr(0, comma));
    if (!field.empty() && field == std::to_string(lngSite)) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace modCommon

}  // namespace brivo
