#pragma once
// A site adapter driven by AdapterScript instead of a real site: it keeps
// the adapter contract (forwarding to the adapter runtime, trapping its
// members' errors, marking work done, file status columns) and fetches its
// base page and files from the loopback fixture server.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bll/entities/case_info.h"
#include "engine/controller/site_server.h"

namespace e2e {

class ScriptedServer : public brivo::clsSiteServer {
 public:
  ~ScriptedServer() override;
  std::string TypeName() const override { return "clsScriptedServer"; }

  int32_t Init(apt::Proxy controller, const std::string& strBaseDirectory, const std::string& strAppName,
               const std::string& strVMBaseDirectory, const std::string& strUserID, const std::string& strLangCode,
               const std::string& strProxyIP, const std::string& strProxyPort) override;
  void SetProxy(const std::string& strProxyIP, const std::string& strProxyPort) override;
  void ChangeLanguage(const std::string& strLangCode) override;
  void BeginWork(int32_t lngSite, const std::string& strIPID, int32_t lngWorkType = 0,
                 apt::Proxy WebBrowserMain = {}) override;
  void DoWork() override;

  std::optional<bool> GetBasePage() override;
  bool DownBasicInf(int32_t lngCurWork) override;
  bool DownAbstractPic(int32_t lngCurWork) override;
  bool DownLawStatus(int32_t lngCurWork) override;
  bool DownPatentFamily(int32_t lngCurWork) override;
  bool DownDownPatentCiting(int32_t lngCurWork) override;
  bool DownDoc(int32_t lngCurWork) override;
  bool DownDocFrontPage(int32_t lngCurWork) override;

 protected:
  // The common frame of a work member: checkpoint, scripted fetch, progress
  // reports and errors, the error trap, and SetWorkDone when body returns.
  bool Member(int32_t bit, const char* name, const std::function<void()>& body);

 private:
  // Fetches path into a file of the case's download folder and sets the
  // file status column: "1", or "3" with Err_Download.
  void FetchFile(int32_t bit, const std::string& path, const std::string& fileName,
                 void (brivo::CaseInfo::*setStatus)(std::string));
};

// A parent adapter, as PSS is: its full document and front page are fetched
// by the adapter of another site working as its helper on the same case,
// and the helper's reports come back through its Report member.
class ScriptedParentServer : public ScriptedServer {
 public:
  std::string TypeName() const override { return "clsScriptedParentServer"; }
  bool OffersReport() const override { return true; }
  void Report(int32_t lngSite, const std::string& strIPDicOrIPID, int32_t lngRet, int32_t& lngWorkType,
              const std::string& strStatus = "") override;
  bool DownDoc(int32_t lngCurWork) override;
};

// The site whose adapter the parent lets work as its helper.
inline constexpr int32_t kHelperSite = 11;  // EPO_OPS

// "/base?id=..." on the scripted fixture server for a case ID (braces dropped).
std::string CaseUrl(const std::string& path, const std::string& id);

// Registers ScriptedServer under the real adapter ProgIDs of the sites.
void RegisterScriptedServer(const std::vector<int32_t>& sites);
// Registers ScriptedParentServer under the real adapter ProgID of the site.
void RegisterScriptedParentServer(int32_t site);

}  // namespace e2e
