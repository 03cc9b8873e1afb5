#include "common/common_main.h"

#include <cstdlib>
#include <utility>

#include "common/blowfish.h"
#include "common/file_system.h"
#include "common/message_sink.h"
#include "common/system_info.h"
#include "platform/regex/regexp.h"
#include "platform/xml/document.h"

namespace korm {
namespace {

thread_local CommonMainRef t_currentContext;

constexpr const char* kDefaultCipherKey = "0123456789ABCDEF";
constexpr const char* kLangCacheKeyPrefix = "/Resources/Language";
// Caption of a message box whose caller gives none.
constexpr const char* kApplicationTitle = "KormCommon";

bool IsHexKey(std::string_view s) {
  if (s.size() != 16) return false;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Splits at every occurrence of sep (the runtime's Split); an empty separator
// gives the whole text as one part.
std::vector<std::string> Split(std::string_view s, std::string_view sep) {
  std::vector<std::string> parts;
  if (sep.empty()) {
    parts.emplace_back(s);
    return parts;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t pos = s.find(sep, start);
    if (pos == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, pos - start));
    start = pos + sep.size();
  }
}

std::string TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

std::string CipherKeyHex() {
  const char* setting = std::getenv("KORM_CIPHER_KEY");
  if (!setting || !*setting) return kDefaultCipherKey;
  // A key the user set but mistyped must not quietly fall back to the
  // public default: they would believe their password protected.
  if (!IsHexKey(setting))
    com::Raise(com::kErrInvalidArgument, "KormCommon.CipherKeyHex",
               "KORM_CIPHER_KEY must be exactly 16 hexadecimal digits (0-9, A-F)");
  return setting;
}

CommonMainRef CurrentContext() { return t_currentContext; }

CommonMainRef CreateCommonMain(std::string strBaseDirectory, std::string strAppName,
                               std::string strVMBaseDirectory) {
  auto ctx = std::make_shared<clsCommonMain>();
  ctx->Init(std::move(strBaseDirectory), std::move(strAppName), std::move(strVMBaseDirectory));
  return ctx;
}

clsCommonMain::clsCommonMain() = default;
clsCommonMain::~clsCommonMain() = default;

const std::shared_ptr<clsFileSystem>& clsCommonMain::g_fsN() {
  if (!fs_) fs_ = std::make_shared<clsFileSystem>();
  return fs_;
}

const std::shared_ptr<re::RegExp>& clsCommonMain::g_re() {
  if (!re_) re_ = std::make_shared<re::RegExp>();
  return re_;
}

const std::shared_ptr<clsBlowfish>& clsCommonMain::g_enc() {
  if (!enc_) enc_ = std::make_shared<clsBlowfish>();
  return enc_;
}

const std::shared_ptr<clsSystemInfo>& clsCommonMain::g_sys() {
  if (!sys_) sys_ = std::make_shared<clsSystemInfo>();
  return sys_;
}

const com::DictionaryRef& clsCommonMain::g_AllLangCodeDic() {
  if (!langCodes_) langCodes_ = com::Dictionary::Create();
  return langCodes_;
}

void clsCommonMain::Init(std::string strBaseDirectory, std::string strAppName, std::string strVMBaseDirectory) {
  g_strBaseDirectory = std::move(strBaseDirectory);
  g_strAppName = std::move(strAppName);
  g_strVMBaseDirectory = std::move(strVMBaseDirectory);
  g_enc()->SetHexKey(CipherKeyHex());
  LoadConfig();
  // Made current only after the configuration loaded without error.
  t_currentContext = std::static_pointer_cast<clsCommonMain>(shared_from_this());
}

void clsCommonMain::LoadConfig() {
  const std::string path = g_fsN()->BuildPath(g_strBaseDirectory, "/Config/" + g_strAppName + ".xml");
  if (!g_fsN()->FileExists(path)) return;
  xml::Document doc;
  if (!doc.Load(path)) return;
  const auto root = doc.DocumentElement();
  if (!root) return;

  if (auto v = root->GetAttribute("WebServer")) g_strWebServer = *v;
  if (auto v = root->GetAttribute("LogLevel")) {
    g_LogLevel = com::Variant(*v).ToInt32();
  } else {
    g_LogLevel = llRelease;
  }
  if (auto v = root->GetAttribute("LangCode")) {
    g_DefaultLangCode = *v;
    ParseLangCodes(*v);
    g_CurrentLangCode = g_DefaultLangCode;
  }
  if (auto v = root->GetAttribute("SysID")) g_SysID = *v;
  if (g_SysID.empty()) g_SysID = g_strAppName;
  if (auto v = root->GetAttribute("SysVer")) g_SysVer = *v;
}

void clsCommonMain::ParseLangCodes(const std::string& langCode) {
  const std::string rest = TrimChar(langCode, " |:");
  auto& codes = g_AllLangCodeDic();
  codes->RemoveAll();
  if (rest.empty()) return;
  bool first = true;
  for (const std::string& element : Split(rest, "|")) {
    const std::string trimmed = TrimBlanks(element);
    if (trimmed.empty()) com::Raise(com::kErrSubscriptOutOfRange, "clsCommonMain.ParseLangCodes");
    const std::vector<std::string> pieces = Split(trimmed, ":");
    const std::string& code = pieces[0];
    if (first) {
      g_DefaultLangCode = code;
      first = false;
    }
    if (codes->Exists(code)) continue;
    codes->Add(code, pieces.size() > 1 ? pieces[1] : code);
  }
}

const clsCommonMain::LangTable& clsCommonMain::GetLangTable() {
  const std::string key = kLangCacheKeyPrefix + g_CurrentLangCode;
  if (auto it = langCache_.find(key); it != langCache_.end()) return *it->second;

  auto table = std::make_shared<LangTable>();
  const std::string path = g_fsN()->BuildPath(g_strBaseDirectory, key + ".xml");
  xml::Document doc;
  if (g_fsN()->FileExists(path) && doc.Load(path)) {
    if (const auto root = doc.DocumentElement()) {
      for (const auto& node : root->ChildNodes()) {
        if (node.NodeType() != xml::NodeKind::kElement || node.NodeName() != "string") continue;
        const auto id = node.GetAttribute("id");
        const auto value = node.GetAttribute("value");
        // A broken entry fails every lookup and is never cached, so a fixed
        // file is picked up by the next call.
        if (!id || !value) com::Raise(com::kErrObjectNotSet, "clsCommonMain.GetString");
        table->Add(*id, *value);
      }
    }
  }
  return *langCache_.emplace(key, std::move(table)).first->second;
}

std::string clsCommonMain::GetString(const com::Variant& ID, int32_t SubString, const std::string& DefaultValue) {
  const LangTable& table = GetLangTable();
  const std::string key = ID.ToString();
  std::string text;
  if (const com::Variant* item = table.Find(key)) {
    text = item->ToString();
    for (int32_t counter = SubString; SubString != 0 && counter > 1; --counter) {
      const std::size_t bar = text.find('|');
      text = bar == std::string::npos ? std::string() : text.substr(bar + 1);
    }
  }
  if (SubString != 0) {
    const std::size_t bar = text.find('|');
    if (bar != std::string::npos) text.resize(bar);
  }
  if (text.empty()) text = DefaultValue;
  if (text.empty() && SubString == 1) text = key;
  return text;
}

std::string clsCommonMain::GetLocalizedString(std::string_view strVal) {
  std::string key(strVal);
  if (key.size() >= 2 && key.front() == '#' && key.back() == '#') {
    key = key.substr(1, key.size() - 2);
  } else if (key == "#") {
    key.clear();  // the marker alone has no key between its ends
  }
  CommonMainRef current = CurrentContext();
  clsCommonMain& ctx = current ? *current : *this;
  return ctx.GetString(key, 1, key);
}

std::string clsCommonMain::SysName() { return GetString("Sys_Name"); }
std::string clsCommonMain::SysDes() { return GetString("Sys_Des"); }

int clsCommonMain::MsgBox(const std::string& Prompt, int Buttons, const std::string& Title,
                          const std::string& ResourceIcon, int32_t) {
  int style = Buttons;
  if (!ResourceIcon.empty()) style = (Buttons & ~0x70) | 0x80;
  return CurrentMessageSink().Show(Prompt, style, Title.empty() ? kApplicationTitle : Title, ResourceIcon);
}

}  // namespace korm
