#include "engine/runtime/mod_common.h"

#include <algorithm>
#include <optional>

#include "bll/enums.h"
#include "bll/site_proxy.h"
#include "common/user.h"
#include "engine/controller/site_server.h"
#include "engine/runtime/case_cause.h"
#include "engine/runtime/runtime_log.h"
#include "engine/runtime/timeout_setting.h"
#include "engine/timers/fire_once_timers.h"
#include "platform/apartment/thread_id.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "platform/text/utf16.h"

namespace brivo::modCommon {

namespace {

constexpr int32_t kDoWorkDelayMs = 1000;

void LogTrapped(const com::ComError& e, const char* procedure) { runtime::Log(runtime::ErrText(e, procedure)); }

// A file database keeps the thread's session open while the thread works:
// every new session parses the schema again, and the last one to close
// writes the log back into the file and syncs it. The saves inside find the
// session open and leave it so.
// Only a saving of time: a session that cannot be held is logged and the
// work opens its own. A held session that a failed rollback ended is opened
// again at the next case.
void HoldFileDatabases(AdapterState& s) {
  for (const auto& helper : {s.g_DefaultDBHelper, s.g_CaseInfoDBHelper}) {
    const korm::dal::RelationalDatabaseRef database = helper ? helper->Database() : nullptr;
    if (!database || !database->IsFileDatabase()) continue;
    try {
      const bool opened = database->OpenConnection();
      const bool known =
          std::find(s.g_HeldDatabases.begin(), s.g_HeldDatabases.end(), database) != s.g_HeldDatabases.end();
      if (opened && !known) s.g_HeldDatabases.push_back(database);
    } catch (const com::ComError& e) {
      LogTrapped(e, "HoldFileDatabases");
    }
  }
}

void ReleaseHeldDatabases(AdapterState& s) {
  for (const auto& database : s.g_HeldDatabases) {
    bool opened = true;
    database->CloseConnection(opened);
  }
  s.g_HeldDatabases.clear();
}

}  // namespace

int32_t Init(apt::Proxy controller, const std::string& strBaseDirectory, const std::string& strAppName,
             const std::string& strVMBaseDirectory, const std::string& strUserID, const std::string& strLangCode,
             const std::string& strProxyIP, const std::string& strProxyPort) {
  AdapterState& s = ThreadAdapterState();
  s.g_Controller = controller;
  s.g_bOtherSite = false;
  if ((s.g_lngWorkType & wtGetIPList) == 0 && controller) {
    // Adapter classes end in "Server"; the worker's class does not.
    const std::string type = controller.Call([](com::Object& o) { return o.TypeName(); });
    s.g_bOtherSite = text::FoldCase(type).find("server") != std::string::npos;
  }
  if (!s.g_Common) {
    s.g_Common = korm::CreateCommonMain(strBaseDirectory, strAppName, strVMBaseDirectory);
    auto user = std::make_shared<korm::clsUser>();
    user->ID = strUserID;
    s.g_Common->g_User = user;
    s.g_Common->g_CurrentLangCode = strLangCode;
  }
  s.g_strProxyIP = strProxyIP;
  s.g_strProxyPort = strProxyPort;
  if (!s.g_SiteProxyDic) s.g_SiteProxyDic = com::Dictionary::Create();
  InitDataAccess(s);
  if (!s.g_GDIPlus) s.g_GDIPlus = std::make_shared<clsGDIPlus>();
  if (!s.g_Pdf) s.g_Pdf = std::make_shared<pdf::PdfToolkit>();
  s.g_WorkOrder = {wtDownBasicInf, wtDownLawStatus, wtDownFamily, wtDownCited, wtDownDoc, wtDownDocFrontPage,
                   wtDownAbstractPic};
  LoadTexts();
  return apt::CurrentThreadId();
}

void InitDataAccess(AdapterState& s) {
  if (s.g_Dal) return;
  if (!s.g_SessionKeeper) s.g_SessionKeeper.emplace();
  auto dal = std::make_shared<korm::dal::clsDalMain>();
  dal->Init(s.g_Common, "KormDal.", "BrivoBll.", "VM");
  auto bll = std::make_shared<clsBllMain>();
  bll->Init(s.g_Common, dal);
  s.g_Dal = dal;
  s.g_DefaultDBHelper = dal->GetDBHelper("Default");
  s.g_Bll = bll;
  s.g_CaseInfoDBHelper = bll->CaseInfoDB();
  HoldFileDatabases(s);
}

void SetProxy(const std::string& strProxyIP, const std::string& strProxyPort) {
  AdapterState& s = ThreadAdapterState();
  if (strProxyIP == s.g_strProxyIP && strProxyPort == s.g_strProxyPort) return;
  s.g_strProxyIP = strProxyIP;
  s.g_strProxyPort = strProxyPort;
  s.g_bLogin = false;
  if (s.g_OtherSite && s.g_OtherSite->HostedObject()) {
    s.g_OtherSite->HostedObject().Call<clsSiteServer>(
        [&](clsSiteServer& helper) { helper.SetProxy(strProxyIP, strProxyPort); });
  }
}

void ChangeLanguage(const std::string& strLangCode) {
  AdapterState& s = ThreadAdapterState();
  if (!s.g_Common) com::Raise(com::kErrObjectNotSet);
  if (strLangCode == s.g_Common->g_CurrentLangCode) return;
  s.g_Common->g_CurrentLangCode = strLangCode;
  LoadTexts();
  if (s.g_OtherSite && s.g_OtherSite->HostedObject()) {
    s.g_OtherSite->HostedObject().Call<clsSiteServer>(
        [&](clsSiteServer& helper) { helper.ChangeLanguage(strLangCode); });
  }
}

void LoadTexts() {
  AdapterState& s = ThreadAdapterState();
  if (!s.g_Common) com::Raise(com::kErrObjectNotSet);
  korm::clsCommonMain& c = *s.g_Common;
#define BRIVO_LOAD_TEXT(key) s.key = c.GetString(com::Variant(#key), 1, "");
  BRIVO_ENGINE_TEXT_KEYS(BRIVO_LOAD_TEXT)
#undef BRIVO_LOAD_TEXT
  runtime::LoadCauseTexts(c);
}

void BeginWork(const std::shared_ptr<com::Object>& adapter, int32_t lngSite, const std::string& strIPID,
               int32_t lngWorkType, apt::Proxy WebBrowserMain) {
  AdapterState& s = ThreadAdapterState();
  try {
    if (lngSite != s.g_lngSite) {
      s.g_lngSite = lngSite;
      s.g_Site.reset();
    }
    s.g_strQueryOrIPID = strIPID;
    s.g_lngWorkType = lngWorkType;
    s.g_WebBrowserMain = std::move(WebBrowserMain);
    if (s.g_bOtherSite) {
      adapter->Invoke("DoWork", {});
    } else {
      s.g_lngTimerID = FireOnceTimers::AddTimer(adapter, kDoWorkDelayMs);
    }
  } catch (const com::ComError& e) {
    LogTrapped(e, "BeginWork");
  }
}

void ApplySiteSettings(AdapterState& s) {
  Site& site = *s.g_Site;
  const com::Variant key(s.g_lngSite);
  if (site.NoUseGlobalProxy() == "1" && s.g_SiteProxyDic && !s.g_SiteProxyDic->Exists(key)) {
    auto proxy = std::make_shared<clsSiteProxy>();
    proxy->Init(s.g_Common ? s.g_Common->TrimChar(site.Proxy(), " \r\n") : site.Proxy());
    s.g_SiteProxyDic->Add(key, com::Variant(proxy));
  }
  const std::string setting = TrimmedTimeoutSetting(site.TimeoutSetting());
  site.SetTimeoutSetting(setting);
  const SiteTimeouts timeouts = ReadTimeoutSetting(setting);
  s.g_lngResolveTimeout = timeouts.resolveMs;
  s.g_lngConnectTimeout = timeouts.connectMs;
  s.g_lngSendTimeout = timeouts.sendMs;
  s.g_lngReceiveTimeout = timeouts.receiveMs;
  if (setting.empty()) return;
  if (runtime::CanLogDebug()) {
    runtime::Log(runtime::NowText() + ": InitDoWork: TimeoutSetting:" + setting + ";" +
                 std::to_string(s.g_lngResolveTimeout) + "," + std::to_string(s.g_lngConnectTimeout) + "," +
                 std::to_string(s.g_lngSendTimeout) + "," + std::to_string(s.g_lngReceiveTimeout));
  }
}

void InitDoWork() {
  AdapterState& s = ThreadAdapterState();
  s.g_serverAwayAtStart = db::ServerAwayFailures();
  try {
    s.g_lngTimerID = 0;
    s.g_ret = 0;
    s.g_bOtherSiteDone = true;
    if (!s.g_HeldDatabases.empty()) HoldFileDatabases(s);
    if (s.g_Site || s.g_lngSite <= 0) return;
    if (!s.g_Dal) com::Raise(com::kErrObjectNotSet);
    auto helper = s.g_Dal->GetDBHelper("Default");
    if (!helper) com::Raise(com::kErrObjectNotSet);
    const com::DictionaryRef rows =
        helper->GetPersistentObjectDic("Site", "ID=" + std::to_string(s.g_lngSite), "ID");
    if (!rows || rows->Empty()) return;
    s.g_Site = std::dynamic_pointer_cast<Site>(rows->begin()->item.ToObject());
    if (s.g_Site) ApplySiteSettings(s);
  } catch (const com::ComError& e) {
    LogTrapped(e, "InitDoWork");
  }
}

void Clean() {
  AdapterState& s = ThreadAdapterState();
  try {
    if (s.g_lngTimerID != 0) FireOnceTimers::ClearTimer(s.g_lngTimerID);
    s.g_lngTimerID = 0;
  } catch (const com::ComError& e) {
    LogTrapped(e, "Clean");
  }
  s.g_OtherSite.reset();
  try {
    ReleaseHeldDatabases(s);
  } catch (const com::ComError& e) {
    LogTrapped(e, "Clean");
  }
}

}  // namespace brivo::modCommon
