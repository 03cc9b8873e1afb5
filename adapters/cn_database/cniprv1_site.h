#pragma once
// What the pieces of the older CNIPR platform's adapter share: its class
// name, the guest logins and page-image client values (settings, with the
// platform's values as defaults), the stored request of a case, and the
// rule that gives a number its case type and country.

#include <string>
#include <string_view>

#include "engine/adapter_runtime.h"
#include "adapters/frame/chinese_numbers.h"

namespace brivo::adapters::cniprv1 {

inline constexpr std::string_view kClassName = "clsCNIPRV1Server";
// The platform's login name of its guest account; the page-image server
// expects it again in the "LIUSER-NAME" header.
inline constexpr std::string_view kGuestName = "guest";
// The platform's answer to a wrong password.
inline constexpr std::string_view kWrongPassword = "密码错误";

// The case's stored request: the detail page and the search body that
// finds the case, kept by GetBasePage for the later items of the case.
struct StoredRequest {
  std::string detailUrl;  // m_strDetailUrl
  std::string postData;   // m_strPostData
};

// The login form bodies of the main and the fallback guest password and of
// the regional mirror's account.
std::string GuestLoginBody(bool fallback);
std::string MirrorLoginBody();
// The regional mirror's host name; empty when none is configured.
std::string MirrorHost();
// The page-image server's client values ("Use-Contrl", "Use-Agent").
std::string UseContrl();
std::string UseAgent();

// The link resolved against the page address as the browser resolved it.
std::string Resolved(std::string link, const std::string& base);

// The first n characters of a text.
std::string FirstChars(std::string_view text, std::size_t n);

}  // namespace brivo::adapters::cniprv1
