#pragma once
// The small helpers of the adapter thread's HTTP session: a cookie of the
// last response, one response header, and the pause the EPO Open Patent
// Services interface asks for.

#include <cstdint>
#include <string>

#include "platform/http/request.h"

namespace brivo {

namespace modSearch {
// One response header of the request's last response; empty when the header
// is absent or there is no response. Never raises.
std::string GetResponseHeader(const http::Request* request, const std::string& strName);
}  // namespace modSearch

namespace modCommon {

// The value of cookie strName in the headers of g_Http's last response: the
// text after "strName=" up to the next ";" on the same line; empty when
// there is none.
std::string GetCookieValue(const std::string& strName);

// After each fetch attempt: on site EPO_OPS pauses as the throttling header
// asks; -1 when the access token was refused (the caller stops retrying),
// else 0.
int32_t WaitThrottle();

// Whether certificate errors are ignored for a site: the entry
// "IgnoreCertificateErrors=1" in the site's own settings (its Config text,
// entries separated by ";" or line breaks), or the global setting
// BRIVO_IGNORE_CERTIFICATE_ERRORS, "1" or "all" for every site, or a list of
// site numbers separated by ","; certificates are checked otherwise.
bool IgnoresCertificateErrors(int32_t lngSite, const std::string& strSiteConfig);

}  // namespace modCommon

}  // namespace brivo
