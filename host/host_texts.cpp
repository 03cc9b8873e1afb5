/*
 * Finds the host's words by ID and fills in their arguments. A lookup asks the base directory's
 * context first, then the built-in table of the language in force, then the English one, and at
 * last gives the ID itself. One state shared by the whole process holds the base, the language and
 * that context. ForgetHostLanguage resets it from --lang or the environment, and HostLanguageFor
 * then binds it to a base.
 */
#include "host/host_texts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

#include "common/common_main.h"
#include "host/base_directory.h"
#include "host/embedded_files.h"
#include "host/options.h"
#include "host/user_language.h"
#include "platform/apartment/thread_start.h"
#include "platform/xml/document.h"

namespace brivo::host {
namespace {

using Table = std::map<std::string, std::string, std::less<>>;

struct HostLanguageState {
  std::string base;  // empty: the built-in files only
  std::string code = "en-US";
  std::string wanted;  // --lang as given
  korm::CommonMainRef common;  // reads base's files
};

HostLanguageState& State() {
  static HostLanguageState state;
  return state;
}

// Text that does not parse gives an empty table, so lookups fall through to the next source. Of
// two strings with one id the first stays, since emplace does not replace.
Table ParseTable(std::string_view xmlText) {
  Table table;
  xml::Document doc;
  if (!doc.LoadXML(xmlText)) return table;
  const auto root = doc.DocumentElement();
  if (!root) return table;
  for (const xml::Node& node : root->ChildNodes()) {
    if (node.NodeType() != xml::NodeKind::kElement || node.NodeName() != "string") continue;
    const auto id = node.GetAttribute("id");
    const auto value = node.GetAttribute("value");
    if (id && value) table.emplace(*id, *value);
  }
  return table;
}

// The built-in language file of code, empty for one the program lacks.
const Table& BuiltIn(const std::string& code) {
  // Parsed once, at the first call, and unchanged afterwards, so the references handed out stay
  // valid.
  static const std::map<std::string, Table> tables = {
      {"en-US", ParseTable(korm::dal::res::HostLanguageEnUS())},
      {"zh-CN", ParseTable(korm::dal::res::HostLanguageZhCN())},
  };
  static const Table none;
  const auto it = tables.find(code);
  return it == tables.end() ? none : it->second;
}

std::string Lookup(std::string_view id) {
  HostLanguageState& state = State();
  if (state.common) {
    try {
      // Whole, unsplit: the host's texts keep any "|" they hold.
      std::string text = state.common->GetString(com::Variant(std::string(id)), 0, "");
      // An empty answer counts as no text and lets the built-in words take over.
      if (!text.empty()) return text;
    } catch (const com::ComError&) {  // a broken file: the built-in words
    }
  }
  for (const std::string& code : {state.code, std::string("en-US")}) {
    const Table& table = BuiltIn(code);
    if (const auto it = table.find(id); it != table.end()) return it->second;
  }
  return std::string(id);
}

// The context object of base, made on a thread of its own so the caller's
// thread keeps its current context; null when the configuration is broken.
korm::CommonMainRef ContextOf(const std::string& base) {
  korm::CommonMainRef common;
  std::thread maker = apt::StartThread([&] {
    try {
      common = korm::CreateCommonMain(base, kAppName, base);
    } catch (const com::ComError&) {
    }
  });
  // The thread fills common by reference, so it must have ended before common is returned.
  maker.join();
  return common;
}

[[noreturn]] void RefuseWantedLanguage(const std::string& wanted, const std::string& base,
                                       const std::vector<std::string>& codes) {
  std::string available;
  for (const std::string& c : codes) available += (available.empty() ? "" : ", ") + c;
  throw UsageError(HostText("Host_NoLanguageFile", {wanted, base + "/Resources",
                                                     available.empty() ? HostText("Host_NoneRunInit") : available}));
}

}  // namespace

// Accepts the built-in languages besides those listed for base, while HostLanguageFor matches
// against base's list alone. Changes no state.
void CheckWantedLanguageServed(const std::string& base) {
  const std::string& wanted = State().wanted;
  if (wanted.empty()) return;
  std::vector<std::string> codes = AvailableLanguages(base);
  for (const std::string& code : AvailableLanguages("")) {
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  }
  std::sort(codes.begin(), codes.end());
  if (MatchLanguage(codes, wanted).empty()) RefuseWantedLanguage(wanted, base, codes);
}

void ForgetHostLanguage(const std::string& wanted) {
  HostLanguageState& state = State();
  state = HostLanguageState{};
  state.wanted = wanted;
  if (!wanted.empty()) state.code = MatchLanguage(AvailableLanguages(""), wanted);
  // A wanted language without a match falls back to the environment's here without an error; the
  // refusal comes once a base is known.
  if (state.code.empty() || wanted.empty()) state.code = LanguageForLocale({"zh-CN", "en-US"}, EnvironmentLocale());
}

std::string HostLanguageFor(const std::string& base) {
  HostLanguageState& state = State();
  // An empty base never takes this shortcut, because it is also the state's initial value.
  if (state.base == base && !base.empty()) return state.code;
  std::string code;
  // A refusal throws before the state is touched, so the language in force stays as it was.
  if (!state.wanted.empty()) {
    const std::vector<std::string> codes = AvailableLanguages(base);
    code = MatchLanguage(codes, state.wanted);
    if (code.empty()) RefuseWantedLanguage(state.wanted, base, codes);
  }
  // A broken configuration leaves the built-in words.
  korm::CommonMainRef common = ContextOf(base);
  // --lang goes before the user's configured language, and that before the code ForgetHostLanguage
  // chose.
  if (code.empty() && common) code = UserLanguage(*common);
  if (code.empty()) code = state.code;
  if (common) common->g_CurrentLangCode = code;
  state.base = base;
  state.code = code;
  // A null context is stored too: the base then counts as known, a repeated call does not try its
  // configuration again, and lookups use the built-in words.
  state.common = std::move(common);
  return code;
}

std::string HostText(std::string_view id, std::initializer_list<std::string> args) {
  return FillText(Lookup(id), args);
}

std::string SystemReason(int error) {
  // The reasons a user meets with a base directory; the rest as the system says them.
  static const std::map<int, const char*> ids = {
      {ENOENT, "Host_ErrnoNoEntry"}, {EACCES, "Host_ErrnoAccess"},   {EPERM, "Host_ErrnoPermission"},
      {EROFS, "Host_ErrnoReadOnly"}, {ENOSPC, "Host_ErrnoNoSpace"},  {EISDIR, "Host_ErrnoIsFolder"},
      {ENOTDIR, "Host_ErrnoNotFolder"}, {EEXIST, "Host_ErrnoExists"},
      {EMFILE, "Host_ErrnoTooManyFiles"}, {ENFILE, "Host_ErrnoSystemFiles"},
  };
  if (const auto it = ids.find(error); it != ids.end()) return HostText(it->second);
  return std::strerror(error);
}

// Each argument replaces the next "%s", and the search resumes behind the inserted text, so a "%s"
// inside an argument stays as it is: "%s at %s" with "a%s" and "b" resumes at 3 and gives "a%s at
// b". Surplus arguments are dropped; surplus placeholders remain.
std::string FillText(std::string text, std::initializer_list<std::string> args) {
  std::size_t from = 0;
  for (const std::string& arg : args) {
    const std::size_t at = text.find("%s", from);
    if (at == std::string::npos) break;
    text.replace(at, 2, arg);
    from = at + arg.size();
  }
  return text;
}

}  // namespace brivo::host
