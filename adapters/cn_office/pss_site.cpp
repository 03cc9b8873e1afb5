/*
 * Small helpers over the thread's adapter state: they complete addresses, turn the case's URL into
 * keys and back, and decode the last answer. A missing site, key dictionary or HTTP object raises
 * an error rather than giving an empty result.
 */
#include "adapters/cn_office/pss_site.h"

#include "adapters/frame/case_objects.h"
#include "engine/runtime/content_coding.h"
#include "platform/text/utf16.h"

namespace brivo::adapters::pss {

std::string Address(std::string_view path) {
  const auto& site = ThreadAdapterState().g_Site;
  if (!site) com::Raise(com::kErrObjectNotSet, "g_Site");
  std::string url(path);
  // Completes url in place.
  clsBllMain::GetFullUrl(url, site->URL());
  return url;
}

com::DictionaryRef CaseKeys() {
  com::DictionaryRef keys = ThreadCommon().StringToDic(ThreadCase().URL(), "&", "=");
  if (!keys) com::Raise(com::kErrObjectNotSet, "StringToDic");
  return keys;
}

std::string KeyOf(const com::Dictionary& keys, const char* key) {
  const com::Variant* value = keys.Find(com::Variant(key));
  return value ? value->ToString() : std::string();
}

std::string KeysText(const com::Dictionary& keys) { return ThreadCommon().DicToString(&keys, "&", "="); }

std::string AnswerText() {
  const AdapterState& s = ThreadAdapterState();
  if (!s.g_Http) com::Raise(com::kErrObjectNotSet, "g_Http");
  return modGZip::ReplyText(*s.g_Http);
}

std::string TrimAny(std::string_view text, std::initializer_list<std::string_view> characters) {
  // Repeats until a full pass cuts nothing, so mixed characters go in whatever order they stand:
  // "; x;" with " " and ";" becomes " x" after the first pass and "x" after the second.
  for (bool cut = true; cut && !text.empty();) {
    cut = false;
    for (std::string_view c : characters) {
      if (text.starts_with(c)) {
        text.remove_prefix(c.size());
        cut = true;
      }
      if (text.ends_with(c)) {
        text.remove_suffix(c.size());
        cut = true;
      }
    }
  }
  return std::string(text);
}

}  // namespace brivo::adapters::pss
