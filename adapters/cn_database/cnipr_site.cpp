/*
 * Turns the thread's site account, random source and record page script into the plain strings
 * that CNIPR requests need.
 */
#include "adapters/cn_database/cnipr_site.h"

#include "adapters/frame/case_objects.h"

namespace brivo::adapters::cnipr {

std::string LoginBody(bool emptyAsBlank) {
  const std::string account = ThreadSite().LoginPostData();
  if (account.empty() && emptyAsBlank) return "username=&password=";
  const auto colon = account.find(':');
  if (colon == std::string::npos) return account;
  const std::string user = account.substr(0, colon);
  const std::string rest = account.substr(colon + 1);
  // "ann:pw:x" gives "username=ann&password=pw": a second colon ends the password, and without one
  // the whole rest is taken.
  return "username=" + user + "&password=" + rest.substr(0, rest.find(':'));
}

std::string FreshRd() { return ThreadCommon().JSRnd(); }

std::string ScriptText(std::string_view name) { return modCommon::HtmlDoc().GetScriptGlobal(name).Text(); }

}  // namespace brivo::adapters::cnipr
