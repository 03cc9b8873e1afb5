#pragma once
// Starting, configuring and ending an adapter thread: what every adapter's
// Init, SetProxy, ChangeLanguage, BeginWork, DoWork and destructor forward
// to. All of it runs on the adapter's own thread and works on its state
// (adapter_state.h).

#include <cstdint>
#include <memory>
#include <string>

#include "engine/runtime/adapter_state.h"
#include "platform/apartment/proxy.h"
#include "platform/com/object.h"

namespace brivo::modCommon {

// Binds the thread to its controller, creates the context objects once per
// thread and loads the texts. Returns the calling thread's ID. Errors reach
// the caller.
int32_t Init(apt::Proxy controller, const std::string& strBaseDirectory, const std::string& strAppName,
             const std::string& strVMBaseDirectory, const std::string& strUserID, const std::string& strLangCode,
             const std::string& strProxyIP, const std::string& strProxyPort);
// The thread's data access and business rules over the "Default" database
// of its configuration, made once per thread.
void InitDataAccess(AdapterState& s);
// A changed global proxy ends the site session's login.
void SetProxy(const std::string& strProxyIP, const std::string& strProxyPort);
void ChangeLanguage(const std::string& strLangCode);
// Reads every text global from the current language.
void LoadTexts();
// Takes the work; an other-site helper runs it at once, any other adapter
// arms a 1000 ms timer that calls its DoWork.
void BeginWork(const std::shared_ptr<com::Object>& adapter, int32_t lngSite, const std::string& strIPID,
               int32_t lngWorkType = 0, apt::Proxy WebBrowserMain = {});
// The first step of every DoWork: clears the case's bits and loads the site
// record, its proxies and time-outs when the site changed.
void InitDoWork();
// Cancels a pending DoWork and releases the helper adapter.
void Clean();

// Steps of InitDoWork on a loaded g_Site: the site's own proxy list and the
// four time-outs from Site.TimeoutSetting.
void ApplySiteSettings(AdapterState& s);

}  // namespace brivo::modCommon
