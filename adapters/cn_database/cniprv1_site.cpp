/*
 * Builds the login form bodies and reads the host settings for the older CNIPR platform. Each
 * setting goes through CaseServer at the time of the call. Values that a setting supplies to a
 * form pass through FormValue, while the fixed parts are already written in encoded form. The link
 * and text helpers only forward to shared functions.
 */
#include "adapters/cn_database/cniprv1_site.h"

#include "bll/case_hosts.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::cniprv1 {

namespace {

// The guest passwords as "main;fallback".
constexpr HostSetting kGuestPasswords{"CNIPRV1GuestPasswords", "804917;730268"};
constexpr HostSetting kMirrorHost{"CNIPRV1MirrorHost", ""};
constexpr HostSetting kMirrorAccount{"CNIPRV1MirrorAccount", ""};
constexpr HostSetting kMirrorPassword{"CNIPRV1MirrorPassword", "591483"};
constexpr HostSetting kUseContrl{"CNIPRV1UseContrl", "TIFFVIEWERCTL"};
constexpr HostSetting kUseAgent{"CNIPRV1UseAgent", "BRIVOD"};

// A setting's value inside a form body: encoded, so a value never adds a field.
std::string FormValue(const std::string& value) { return FireOnceTimers::URLEncode(value); }

}  // namespace

// The setting is split at its first semicolon: "a;b" gives a for the main login and b for the
// fallback, and "a;b;c" gives b;c for the fallback. Without a semicolon the whole text is the main
// password and the fallback is sent empty.
std::string GuestLoginBody(bool fallback) {
  const std::string passwords = CaseServer(kGuestPasswords);
  const auto semicolon = passwords.find(';');
  const std::string password =
      semicolon == std::string::npos ? (fallback ? std::string() : passwords)
                                     : (fallback ? passwords.substr(semicolon + 1) : passwords.substr(0, semicolon));
  return "errorurl=error.jsp&NickName=&url=zljs%2Findex.jsp&name=" + std::string(kGuestName) +
         "&password=" + FormValue(password) + "&submit.x=21&submit.y=31";
}

std::string MirrorLoginBody() {
  return "errorurl=error.jsp&NickName=&url=zljs%2Findex.jsp%3Fi%3D1%26t%3D1&name=" +
         FormValue(CaseServer(kMirrorAccount)) + "&password=" + FormValue(CaseServer(kMirrorPassword));
}

std::string MirrorHost() { return CaseServer(kMirrorHost); }
std::string UseContrl() { return CaseServer(kUseContrl); }
std::string UseAgent() { return CaseServer(kUseAgent); }

std::string Resolved(std::string link, const std::string& base) {
  clsBllMain::GetFullUrl(link, base);
  return link;
}

std::string FirstChars(std::string_view text, std::size_t n) { return text::Left(text, n); }

}  // namespace brivo::adapters::cniprv1
