/*
 * A site adapter that runs under the real engine but takes its faults from the test's script.
 * DoWork hands the adapter to mc::GetOneIP, and the Down members all go through Member, which
 * applies holds, fetches, reports and errors before the real body. The current case lives in the
 * thread's adapter state, which the members read and change. When the engine is through with a
 * case, its done bits go into the script's record. A second adapter passes its documents on to
 * another site.
 */
#include "tests/engine_e2e/adapter/scripted_adapter.h"

#include <cstddef>
#include <memory>
#include <new>

#include "bll/enums.h"
#include "common/file_system.h"
#include "engine/controller/other_site.h"
#include "engine/controller/server_prog_id.h"
#include "engine/controller/work_bookkeeping.h"
#include "engine/files/mod_common_files.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/fetch.h"
#include "engine/runtime/mod_common.h"
#include "engine/runtime/per_case_driver.h"
#include "engine/runtime/runtime_log.h"
#include "platform/apartment/thread_id.h"
#include "platform/com/class_registry.h"
#include "platform/com/error.h"
#include "tests/engine_e2e/adapter/adapter_script.h"
#include "tests/engine_e2e/adapter/faulty_database.h"
#include "tests/support/alloc/failing_allocations.h"

namespace e2e {
namespace mc = brivo::modCommon;
namespace {

// The number of the errors the script makes members raise.
constexpr int32_t kErrScripted = 1001;
// Bytes of the buffer a member that runs out of memory asks for.
constexpr std::size_t kReplyBuffer = 1 << 20;

// Takes the text between the first open mark and the next close mark, or nothing if either is
// missing. For "<title>Pump</title>" open is found at 0 and close at 11, so 4 characters from
// position 7 on are returned: "Pump".
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  const std::size_t begin = text.find(open);
  if (begin == std::string::npos) return {};
  const std::size_t end = text.find(close, begin + open.size());
  if (end == std::string::npos) return {};
  return text.substr(begin + open.size(), end - begin - open.size());
}

}  // namespace

std::string CaseUrl(const std::string& path, const std::string& id) {
  std::string key = id;
  // Braces are not sent to the site: "{c1}" with the path "/doc" ends in "/doc?id=c1". The size
  // check leaves a bare "{}" as it is.
  if (key.size() > 2 && key.front() == '{' && key.back() == '}') key = key.substr(1, key.size() - 2);
  return AdapterScript::Instance().BaseUrl() + path + "?id=" + key;
}

ScriptedServer::~ScriptedServer() { mc::Clean(); }

int32_t ScriptedServer::Init(apt::Proxy controller, const std::string& strBaseDirectory, const std::string& strAppName,
                             const std::string& strVMBaseDirectory, const std::string& strUserID,
                             const std::string& strLangCode, const std::string& strProxyIP,
                             const std::string& strProxyPort) {
  return mc::Init(std::move(controller), strBaseDirectory, strAppName, strVMBaseDirectory, strUserID, strLangCode,
                  strProxyIP, strProxyPort);
}

void ScriptedServer::SetProxy(const std::string& strProxyIP, const std::string& strProxyPort) {
  mc::SetProxy(strProxyIP, strProxyPort);
}

void ScriptedServer::ChangeLanguage(const std::string& strLangCode) { mc::ChangeLanguage(strLangCode); }

// shared_from_this needs an adapter that a shared_ptr already owns, which the factories at the end
// provide with make_shared.
void ScriptedServer::BeginWork(int32_t lngSite, const std::string& strIPID, int32_t lngWorkType,
                               apt::Proxy WebBrowserMain) {
  mc::BeginWork(shared_from_this(), lngSite, strIPID, lngWorkType, std::move(WebBrowserMain));
}

void ScriptedServer::DoWork() {
  mc::InitDoWork();
  brivo::AdapterState& s = brivo::ThreadAdapterState();
  // The flag belongs to the thread and outlives a case. Without the bit, a case that follows on
  // the same worker goes on with the login it finds.
  if ((s.g_lngWorkType & brivo::wtNeedReLogin) != 0) s.g_bLogin = false;
  // Id and site are copied before the engine runs, so the record does not depend on what the state
  // holds afterwards. The done bits are read after it, as the run produces them.
  const std::string id = s.g_strQueryOrIPID;
  const int32_t site = s.g_lngSite;
  mc::GetOneIP(*this);
  // The engine's part of the case is over: the script's record takes what
  // it needs whatever the case ran short of.
  testsupport::FailNextAllocations(0);
  AdapterScript::Instance().Finished(id, s.g_ret, site, apt::CurrentThreadId());
}

std::optional<bool> ScriptedServer::GetBasePage() {
  const std::string id = brivo::ThreadAdapterState().g_strQueryOrIPID;
  return mc::GetHtmlPage(CaseUrl("/base", id), "GET", "", "", false, nullptr, false);
}

// Runs one work member with the faults scripted for its bit. An error of type ComError is noted
// for the bit and logged, the bit stays undone, and the result is still true, so the case can go
// on. False comes back only when a progress report is refused. Other exceptions, running out of
// memory among them, are not caught here and leave to the caller.
bool ScriptedServer::Member(int32_t bit, const char* name, const std::function<void()>& body) {
  brivo::AdapterState& s = brivo::ThreadAdapterState();
  const std::string id = s.g_strQueryOrIPID;
  AdapterScript& script = AdapterScript::Instance();
  // The hold comes before the script is read, so a script set while the case is held still counts.
  script.Pass(id, bit);
  const CaseScript scripted = script.Case(id);
  try {
    if (const auto it = scripted.fetch.find(bit); it != scripted.fetch.end()) {
      (void)mc::GetHtmlPage(CaseUrl(it->second, id), "GET", "", "", false, nullptr, false);
    }
    if (const auto it = scripted.progress.find(bit); it != scripted.progress.end()) {
      // Leaves at once: the body does not run, the bit is not marked done, and no save failures
      // are armed.
      if (!mc::ReportIPStausChanged(0, id, brivo::wtReportStatus, it->second)) return false;
    }
    if (const auto it = scripted.raise.find(bit); it != scripted.raise.end()) {
      // Raised inside the try, so a scripted error takes the same path as one from the body.
      com::Raise(kErrScripted, TypeName(), it->second);
    }
    if (const auto it = scripted.outOfMemory.find(bit); it != scripted.outOfMemory.end()) {
      // The shortage lasts beyond this member until its count is used up or DoWork resets it.
      testsupport::FailNextAllocations(it->second.failing, it->second.after);
      // The member's own allocation, a reply's buffer, is the first to fail.
      ::operator delete(::operator new(kReplyBuffer));
    }
    body();
    // Reached only if the body returned normally, so a body reports failure by raising.
    mc::SetWorkDone(bit);
  } catch (const com::ComError& e) {
    mc::AddErrInfo(bit, e.Description());
    brivo::runtime::Log(brivo::runtime::ErrText(e, name, TypeName()));
  }
  // Nothing of ours opens the database between here and the case's save.
  if (scripted.saveFailures > 0) CFaultySqliteDatabase::ArmFailures(scripted.saveFailures, scripted.saveError, id);
  // The lambda refers to the local shortage and so relies on the call being carried out before
  // Call returns. It is armed again after each member for which the script asks it.
  if (const CaseScript::Shortage shortage = scripted.workerOutOfMemory; shortage.failing > 0) {
    // Run on the worker's thread, so its allocations fail.
    s.g_Controller.Call<brivo::clsReportTarget>(
        [&](brivo::clsReportTarget&) { testsupport::FailNextAllocations(shortage.failing, shortage.after); });
  }
  return true;
}

// Fetches one file into the case's folder and sets the matching status. The setter is passed in,
// so the document and its front page share this code. On failure the status is written before the
// raise, since nothing after the raise runs; Member then notes the error and leaves the bit
// undone.
void ScriptedServer::FetchFile(int32_t bit, const std::string& path, const std::string& fileName,
                               void (brivo::CaseInfo::*setStatus)(std::string)) {
  brivo::AdapterState& s = brivo::ThreadAdapterState();
  // Requires a loaded case: the pointer is followed without a check.
  brivo::CaseInfo& c = *s.g_CaseInfo;
  korm::dal::ClassMapRef cm;
  const std::string folder = mc::GetIPFolder(cm, "", c, true);
  const korm::clsFileSystem fs;
  const std::string file = fs.BuildPath(folder + s.g_DownloadSettings.g_strDownFolder, fileName);
  // An empty folder means there is nowhere to write, so nothing is fetched and the case takes the
  // same path as a failed download.
  if (!folder.empty() && mc::GetPageData(bit, CaseUrl(path, s.g_strQueryOrIPID), file, "GET", "", nullptr, nullptr)) {
    (c.*setStatus)(std::to_string(brivo::fsFinished));
    return;
  }
  (c.*setStatus)(std::to_string(brivo::fsDownError));
  com::Raise(kErrScripted, TypeName(), s.Err_Download);
}

bool ScriptedServer::DownBasicInf(int32_t lngCurWork) {
  return Member(lngCurWork, "DownBasicInf", [] {
    brivo::AdapterState& s = brivo::ThreadAdapterState();
    // Reads the response left on the thread's HTTP object. A missing object gives an empty title
    // and so ends in the same parsing error as a page without one.
    const std::string title = s.g_Http ? Between(s.g_Http->ResponseText(), "<title>", "</title>") : std::string();
    // The class name is written out because the lambda captures nothing and cannot call
    // TypeName().
    if (title.empty()) com::Raise(kErrScripted, "clsScriptedServer", s.Err_ParsingFormat);
    s.g_CaseInfo->SetName(title);
  });
}

// Sets a fixed value without asking the site, so this item fails only through the script or the
// setter.
bool ScriptedServer::DownLawStatus(int32_t lngCurWork) {
  return Member(lngCurWork, "DownLawStatus", [] { brivo::ThreadAdapterState().g_CaseInfo->SetLawStatus("Granted"); });
}

// Items this site does not offer: done at once.
bool ScriptedServer::DownAbstractPic(int32_t lngCurWork) {
  return Member(lngCurWork, "DownAbstractPic", [] {});
}
bool ScriptedServer::DownPatentFamily(int32_t lngCurWork) {
  return Member(lngCurWork, "DownPatentFamily", [] {});
}
bool ScriptedServer::DownDownPatentCiting(int32_t lngCurWork) {
  return Member(lngCurWork, "DownDownPatentCiting", [] {});
}

// Capturing by reference is fine here, as Member runs the body before it returns.
bool ScriptedServer::DownDoc(int32_t lngCurWork) {
  return Member(lngCurWork, "DownDoc", [&] {
    FetchFile(lngCurWork, "/doc", brivo::ThreadAdapterState().g_DownloadSettings.g_strDocFile,
              &brivo::CaseInfo::SetDocStatusID);
  });
}

bool ScriptedServer::DownDocFrontPage(int32_t lngCurWork) {
  return Member(lngCurWork, "DownDocFrontPage", [&] {
    FetchFile(lngCurWork, "/front", brivo::ThreadAdapterState().g_DownloadSettings.g_strDocFrontPageFile,
              &brivo::CaseInfo::SetDocFStatusID);
  });
}

// lngWorkType is passed on by reference, so an answer written to it reaches the reporting side.
void ScriptedParentServer::Report(int32_t lngSite, const std::string& strIPDicOrIPID, int32_t lngRet,
                                  int32_t& lngWorkType, const std::string& strStatus) {
  mc::OnOtherSiteReport(lngSite, strIPDicOrIPID, lngRet, lngWorkType, strStatus);
}

bool ScriptedParentServer::DownDoc(int32_t lngCurWork) {
  return Member(lngCurWork, "DownDoc", [this] {
    // Hands over only document items that were asked for: a work type of wtDownBasicInf |
    // wtDownDoc leaves just wtDownDoc.
    const int32_t handed = brivo::ThreadAdapterState().g_lngWorkType & (brivo::wtDownDoc | brivo::wtDownDocFrontPage);
    mc::BeginOtherSite(kHelperSite, handed, shared_from_this());
  });
}

// Uses the same key as RegisterScriptedServer, the ProgID the engine forms from the site number,
// so a site should be given to one of the two only.
void RegisterScriptedParentServer(int32_t site) {
  com::ClassRegistry::Instance().Register(mc::GetServerProgID(site),
                                          [] { return std::make_shared<ScriptedParentServer>(); });
}

// The factory makes a new adapter on each call, so adapter objects are not shared between sites or
// workers.
void RegisterScriptedServer(const std::vector<int32_t>& sites) {
  for (int32_t site : sites) {
    com::ClassRegistry::Instance().Register(mc::GetServerProgID(site),
                                            [] { return std::make_shared<ScriptedServer>(); });
  }
}

}  // namespace e2e
