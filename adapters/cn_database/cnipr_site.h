#pragma once
// What the CNIPR adapter's files share: the class name, the platform's
// server part, the login body of the site's account, the settings of the
// picture server and its client values, and the record page's script values.

#include <string>
#include <string_view>

#include "bll/case_hosts.h"
#include "engine/adapter_runtime.h"
#include "adapters/frame/case_objects.h"

namespace brivo::adapters::cnipr {

inline constexpr std::string_view kClassName = "clsCNIPRServer";

// The picture server a record page without an abstract-picture address
// leaves the page requests on, and the two client values it expects.
inline constexpr HostSetting kPictureServer{"CNIPRPictureServer", "http://pic.cnipr.com:8080"};
inline constexpr HostSetting kUseContrl{"CNIPRUseContrl", "CNIPRVIEWCTRL"};
inline constexpr HostSetting kUseAgent{"CNIPRUseAgent", "BRIVOC"};

// The account as a form body: "username=U&password=P" of "U:P", any other
// text unchanged; with emptyAsBlank an empty account gives empty fields.
std::string LoginBody(bool emptyAsBlank);
// A fresh random value for the "rd" query key.
std::string FreshRd();

// A global of the record page's script as text; error 438 when the page
// gives none.
std::string ScriptText(std::string_view name);

}  // namespace brivo::adapters::cnipr
