/*
 * Opens, probes and ends the site session on the thread's single request object. LoginServer
 * fetches the index page first, so that the login request is sent with a session cookie in place,
 * then judges the JSON reply and sets g_bLogin. CheckLoginServer follows a form login that was not
 * accepted, and LogoutServer clears the flag again. ComErrors are logged inside the three entry
 * points and do not reach their callers.
 */
#include "adapters/cn_database/cnipr_login.h"

#include <memory>
#include <string>

#include "adapters/cn_database/cnipr_site.h"
#include "adapters/frame/site_server_base.h"
#include "engine/runtime/content_coding.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::cnipr {
namespace mc = modCommon;

namespace {

constexpr const char* kFormType = "application/x-www-form-urlencoded";
constexpr const char* kJsonAccept = "application/json, text/javascript, */*";

// The returned reference belongs to the thread's adapter state. Each later Open on it replaces the
// reply, so a reply has to be read before the next request.
http::Request& Http() {
  auto& http = ThreadAdapterState().g_Http;
  if (!http) com::Raise(com::kErrObjectNotSet, "g_Http");
  return *http;
}

void Post(const std::string& url, const std::string& body) {
  http::Request& http = Http();
  http.Open("POST", url, false);
  http.SetRequestHeader("Content-Type", kFormType);
  http.SetRequestHeader("User-Agent", kUserAgent);
  http.Send(std::string_view(body));
}

void Get(const std::string& url) {
  http::Request& http = Http();
  http.Open("GET", url, false);
  http.SetRequestHeader("Accept", kJsonAccept);
  http.SetRequestHeader("User-Agent", kUserAgent);
  http.Send();
}

// The reply text, its content codings undone.
std::string ReplyText() { return modGZip::ReplyText(Http()); }

// Only the text "success" counts as accepted. A reply that is not JSON or has no "msg" is a
// refusal, while a JSON array raises an error, which makes LoginServer return False.
bool LoginAccepted(const std::string& reply) {
  const com::ObjectRef root = modJSON::ParseJSON(reply);
  if (!modJSON::GetParseErrors().empty() || !root) return false;
  const auto object = std::dynamic_pointer_cast<com::Dictionary>(root);
  if (!object) com::Raise(com::kErrNoSuchMember, "msg");  // an array has no "msg"
  const com::Variant* msg = object->Find(com::Variant("msg"));
  return msg && msg->IsString() && msg->ToString() == "success";
}

// The site's own words of a refused login ("msg"); empty when it gave none.
std::string RefusalMessage(const std::string& reply) {
  const auto object = std::dynamic_pointer_cast<com::Dictionary>(modJSON::ParseJSON(reply));
  const com::Variant* msg = object ? object->Find(com::Variant("msg")) : nullptr;
  return msg && msg->IsString() ? msg->ToString() : std::string();
}

// The address is folded to one case before the search, so "checkLogin" and "CheckLogin" both
// match.
bool ChecksLogin(const std::string& loginUrl) { return text::FoldCase(loginUrl).find("checklogin") != std::string::npos; }

void LogTrapped(const com::ComError& e, std::string_view member) {
  runtime::Log(runtime::ErrText(e, member, kClassName));
}

}  // namespace

bool LoginServer() {
  AdapterState& s = ThreadAdapterState();
  try {
    if (s.g_bLogin) return true;
    const Site& site = ThreadSite();
    // Without an address or account data there is nothing to log in with. This counts as success
    // and sends no request, and g_bLogin stays False.
    if (site.LoginURL().empty() || site.LoginPostData().empty()) return true;
    const std::string server = ServerRoot();
    const auto headers = com::Dictionary::Create();
    headers->Add(com::Variant("Set-Cookie"), com::Variant("string"));
    headers->Add(com::Variant("User-Agent"), com::Variant(kUserAgent));
    // The return value is not tested: the login goes ahead even when the index page fails.
    mc::GetHtmlPage(server + "index.jsp", "GET", "", "", true, headers.get(), false);
    s.g_strSessionID = mc::GetCookieValue("JSESSIONID");
    const std::string body = LoginBody(false);
    const std::string loginUrl = site.LoginURL();
    // Both branches append "?" themselves, so the configured login address must not carry a query.
    // The form sends the account in the body, the other in the address before rd.
    if (!ChecksLogin(loginUrl)) {
      Post(loginUrl + "?rd=" + FreshRd(), body);
    } else {
      Get(loginUrl + "?" + body + "&rd=" + FreshRd());
    }
    // Copied out now, because CheckLoginServer below uses the same request object.
    const std::string reply = ReplyText();
    if (LoginAccepted(reply)) {
      s.g_bLogin = true;
    } else if (const std::string why = RefusalMessage(reply); !why.empty()) {
      mc::NoteLoginRefused(why);
    }
    if (!s.g_bLogin && !ChecksLogin(loginUrl)) CheckLoginServer();
    return true;
  } catch (const com::ComError& e) {
    LogTrapped(e, "LoginServer");
    return false;
  }
}

bool CheckLoginServer() {
  try {
    // The error is trapped here, so a failed check cannot break off the login or the record retry
    // that called it.
    Get(ServerRoot() + "login!checkLogin.action?" + LoginBody(true) + "&rd=" + FreshRd());
  } catch (const com::ComError& e) {
    LogTrapped(e, "CheckLoginServer");
  }
  return false;
}

bool LogoutServer() {
  AdapterState& s = ThreadAdapterState();
  try {
    if (!s.g_bLogin) return false;
    const Site& site = ThreadSite();
    if (site.LoginURL().empty() || site.LoginPostData().empty()) return false;
    Post(ServerRoot() + "login!logout.action?rd=" + FreshRd(), "");
    // Reached only when the request raised no error; after a trapped one the session still counts
    // as logged in.
    s.g_bLogin = false;
  } catch (const com::ComError& e) {
    LogTrapped(e, "LogoutServer");
  }
  return false;
}

}  // namespace brivo::adapters::cnipr
