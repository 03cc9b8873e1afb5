#pragma once
// clsIPDownloadController: the host's entry to the download engine. It keeps
// a queue of cases and a pool of workers per site, hands waiting cases to
// free workers up to the site's MaxThreads, writes the download states of
// many cases with a few statements, and answers the workers' reports with
// pause and stop orders. It lives on the host's thread (an apartment) and
// is entered only there; workers' reports arrive as marshalled calls.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/controller/case_status_store.h"
#include "engine/controller/download_host.h"
#include "engine/controller/thread_data.h"
#include "platform/apartment/thread_host.h"
#include "platform/com/dictionary.h"

namespace brivo {

class clsIPDownloadController : public com::Object {
 public:
  clsIPDownloadController() = default;
  ~clsIPDownloadController() override;
  std::string TypeName() const override { return "clsIPDownloadController"; }

  void IPStausChanged(int32_t lngSite, int32_t lngThread, const std::string& strIPID, int32_t lngRet,
                      int32_t& lngWorkType, const std::string& strStatus);
  // strCause: why a worker could not start the case's work, if it says.
  void DoneIP(int32_t lngSite, int32_t lngThread, const std::string& strIPID, int32_t lngRet,
              const std::string& strCause);
  void DoneIPList(int32_t lngSite, const std::string& strIPListID, int32_t lngRet, int32_t lngWorkType);
  // The one entry of all worker reports; the answer goes back in lngWorkType.
  void Report(int32_t lngSite, int32_t lngThread, const std::string& strIPID, int32_t lngRet, int32_t& lngWorkType,
              const std::string& strStatus = "");
  // dic: case ID -> site number.
  void StartDownload(const com::DictionaryRef& dic, int32_t lngDownType);
  void PauseDownload(const com::DictionaryRef& dic);
  void PauseAllDownload(const com::DictionaryRef& dic, bool exitSystem = false);
  void FinishDownload(const com::DictionaryRef& dic);
  // The cases a pause of everything left as they were: another session's
  // lock held their rows.
  const std::vector<std::string>& HeldAtPause() const { return m_HeldAtPause; }
  // Returns the calling thread's ID.
  int32_t Init(std::shared_ptr<DownloadHost> controller, const std::string& strBaseDirectory,
               const std::string& strAppName, const std::string& strVMBaseDirectory, const std::string& strUserID,
               const std::string& strLangCode, const std::string& strProxyIP, const std::string& strProxyPort);
  void SetProxy(const std::string& strProxyIP, const std::string& strProxyPort);
  void ChangeLanguage(const std::string& strLangCode);
  void EndWork();

  // The database side; given before Init (tests), otherwise Init builds the
  // one over the thread's data-access objects.
  void SetStore(CaseStatusStoreRef store) { m_Store = std::move(store); }
  const CaseStatusStoreRef& Store() const { return m_Store; }

  std::vector<com::MemberInfo> Members() const override;

 private:
  using Entry = std::shared_ptr<clsThreadData>;
  // A site's queue: cases in the order StartDownload added them.
  struct Queue {
    std::vector<Entry> entries;
    Entry Find(const std::string& id) const;
    void Remove(const std::string& id);
  };
  struct Worker {
    std::shared_ptr<apt::ThreadHost> host;
    clsThreadData td;
  };
  using WorkerRef = std::shared_ptr<Worker>;
  using Pool = std::vector<WorkerRef>;
  template <class T>
  using SiteMap = std::vector<std::pair<int32_t, std::shared_ptr<T>>>;
  template <class T>
  static std::shared_ptr<T> Find(const SiteMap<T>* map, int32_t site);

  // A worker that could not be made is none; ranShort receives what ran
  // short making it (memory, a thread), if that was the cause.
  WorkerRef GetAWorker(int32_t lngSite, std::optional<com::ComError>* ranShort = nullptr);
  // Whether the site has a worker: each takes the site's next case once free.
  bool HasWorkers(int32_t lngSite) const;
  void BeginWorkSite(int32_t lngSite, const std::shared_ptr<apt::ThreadHost>& worker);
  // A case's end as its worker reports it: the case leaves the queue (its
  // failure written where the worker could not), and the worker that ran it
  // is freed and returned (null when none did).
  std::shared_ptr<apt::ThreadHost> EndCase(int32_t lngSite, int32_t lngThread, const std::string& strIPID,
                                           int32_t lngRet, const std::string& strCause);
  bool WorkerRuns(int32_t lngSite, const std::string& id) const;
  void SetStatuses(const com::DictionaryRef& dic, int32_t status);
  void StartDownloadCore(const com::DictionaryRef& dic, int32_t lngDownType);

  std::shared_ptr<DownloadHost> m_Host;
  std::shared_ptr<SiteMap<Queue>> m_QueueDic;
  std::shared_ptr<SiteMap<Pool>> m_WorkerDic;
  CaseStatusStoreRef m_Store;
  int32_t m_Count = 0;
  int32_t m_RCount = 0;
  // Counts the pauses of everything: a hand-out under way when one came
  // (it waits on a worker, and the pause arrives in that wait) stops.
  uint64_t m_PauseAllCount = 0;
  std::vector<std::string> m_HeldAtPause;
};

}  // namespace brivo
