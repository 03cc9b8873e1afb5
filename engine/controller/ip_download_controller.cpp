#include "engine/controller/ip_download_controller.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "bll/enums.h"
#include "common/string_builder.h"
#include "common/user.h"
#include "engine/controller/dal_case_status_store.h"
#include "engine/controller/thread_context.h"
#include "engine/controller/worker_controller.h"
#include "engine/runtime/case_cause.h"
#include "engine/runtime/held_rows.h"
#include "engine/runtime/memory_retry.h"
#include "engine/runtime/mod_common.h"
#include "platform/apartment/errors.h"
#include "platform/apartment/thread_id.h"
#include "platform/db/errors.h"
#include "platform/db/server_wait.h"
#include "platform/text/utf16.h"

namespace brivo {
namespace {

using controller::CurrentThreadContext;
using controller::LogDebug;
using controller::LogError;
using controller::LogErrorQuietly;
using controller::LogFramed;

constexpr const char* kModule = "clsIPDownloadController";
constexpr const char* kWorkerProgID = "BrivoServer.clsWorkerController";
constexpr int32_t kWaiting = static_cast<int32_t>(StatusEnum::Waiting);
constexpr int32_t kPaused = static_cast<int32_t>(StatusEnum::paused);
constexpr int32_t kDownloading = static_cast<int32_t>(StatusEnum::Downloading);
constexpr int32_t kFinished = static_cast<int32_t>(StatusEnum::Finished);
constexpr int32_t kError = static_cast<int32_t>(StatusEnum::Error);
constexpr int32_t kFree = kFinished;
// A statement is sent once its text passes this many characters.
constexpr int32_t kStatementLimit = 30000;

// The controller thread's statement builder.
struct ControllerTexts {
  korm::cStringBuilder g_SqlBuilder;
};
ControllerTexts& Texts() {
  thread_local ControllerTexts texts;
  return texts;
}

// The thread's texts, as an adapter thread has them (case saving reads them too).
const AdapterState& Text() { return CurrentThreadContext(); }

std::string CurrentUserID() {
  const auto& common = CurrentThreadContext().g_Common;
  return common && common->g_User ? common->g_User->ID : std::string();
}

com::ComError AsComError(const std::exception& e) { return com::ComError(apt::kErrUnspecified, kModule, e.what()); }

std::string UnknownCaseText(int32_t lngThread, int32_t lngSite, const std::string& id, const std::string& text) {
  return "thread" + std::to_string(lngThread) + "lngSite:" + std::to_string(lngSite) + ", strIPID:" + id + text;
}

// Gathers case IDs into "UPDATE ... WHERE ID IN (...)" statements of a
// little more than kStatementLimit characters each. A row another session
// holds is left as it was: Held() names those.
class StatusStatement {
 public:
  StatusStatement(CaseStatusStore& store, int32_t status, const std::string* user) : store_(store), sb_(Texts().g_SqlBuilder) {
    set_ = "DownloadStatusID = " + std::to_string(status);
    if (user) set_ += ", CreatedBy=" + store_.GuidLiteral(*user);
    const std::string head = "UPDATE CaseInfo SET " + set_ + " WHERE ";
    whereAt_ = head.size();
    sb_.InitString(head);
    sb_.Append("ID IN (");
    sb_.SavePos();
  }
  void Add(const std::string& id) {
    sb_.Append(store_.GuidLiteral(id)).Append(",");
    ids_.push_back(id);
    if (sb_.Length() > kStatementLimit) Send();
  }
  void Finish() {
    if (sb_.PosChanged()) Send();
  }
  const std::vector<std::string>& Held() const { return held_; }

 private:
  void Send() {
    sb_.Remove(sb_.Length(), 1);
    sb_.Append(")");
    const std::string where = sb_.toString().substr(whereAt_);
    sb_.RestorePos();
    std::vector<std::string> ids = std::move(ids_);
    ids_.clear();
    try {
      const std::vector<std::string> held = store_.UpdateCases(set_, where);
      held_.insert(held_.end(), held.begin(), held.end());
    } catch (const com::ComError& e) {
      if (e.Number() != db::kErrLockWait) throw;
      // The table itself is held: every case of the statement is.
      for (const std::string& id : ids) NoteHeld(id, e);
      held_.insert(held_.end(), ids.begin(), ids.end());
    }
  }
  CaseStatusStore& store_;
  korm::cStringBuilder& sb_;
  std::string set_;
  // Where the statement's WHERE clause begins, in bytes of its text.
  std::size_t whereAt_ = 0;
  // The cases of the statement under way.
  std::vector<std::string> ids_;
  std::vector<std::string> held_;
};

// Marks a case as handed out. A write that met the database server away is
// written again once it answers, within the run's one bound for it, as an
// open waits: a case left waiting by a lost write would have no worker
// left to take it, and the run would stand still.
bool SaveHandedOut(CaseStatusStore& store, const std::string& id) {
  db::ServerWait wait;
  for (;;) {
    bool saved = false;
    wait.Try([&] {
      // A write that ran out of memory is made again too.
      (void)runtime::SendWhileMemoryReturns(
          [&] { saved = store.SaveStatus(id, std::to_string(kDownloading), std::string()); },
          [](const com::ComError& e) { LogError(e, "BeginWorkSite", kModule); });
    });
    if (saved) return true;
    if (!wait.FoundAway() || !wait.Again()) return false;
  }
}

}  // namespace

// ---- Queues and pools -------------------------------------------------------

clsIPDownloadController::Entry clsIPDownloadController::Queue::Find(const std::string& id) const {
  for (const auto& e : entries)
    if (e->IPID == id) return e;
  return nullptr;
}

void clsIPDownloadController::Queue::Remove(const std::string& id) {
  entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) { return e->IPID == id; }),
                entries.end());
}

template <class T>
std::shared_ptr<T> clsIPDownloadController::Find(const SiteMap<T>* map, int32_t site) {
  if (!map) return nullptr;
  for (const auto& [key, value] : *map)
    if (key == site) return value;
  return nullptr;
}

bool clsIPDownloadController::WorkerRuns(int32_t lngSite, const std::string& id) const {
  const auto pool = Find(m_WorkerDic.get(), lngSite);
  if (!pool) return false;
  return std::any_of(pool->begin(), pool->end(),
                     [&](const WorkerRef& w) { return w->td.Status == kDownloading && w->td.IPID == id; });
}

bool clsIPDownloadController::HasWorkers(int32_t lngSite) const {
  const auto pool = Find(m_WorkerDic.get(), lngSite);
  return pool && !pool->empty();
}

clsIPDownloadController::~clsIPDownloadController() = default;

// ---- Host-facing members ----------------------------------------------------

int32_t clsIPDownloadController::Init(std::shared_ptr<DownloadHost> controller, const std::string& strBaseDirectory,
                                      const std::string& strAppName, const std::string& strVMBaseDirectory,
                                      const std::string& strUserID, const std::string& strLangCode,
                                      const std::string& strProxyIP, const std::string& strProxyPort) {
  m_Host = std::move(controller);
  auto& ctx = CurrentThreadContext();
  if (!ctx.g_Common)
    ctx.g_Common =
        controller::CreateThreadCommon(strBaseDirectory, strAppName, strVMBaseDirectory, strUserID, strLangCode);
  ctx.g_strProxyIP = strProxyIP;
  ctx.g_strProxyPort = strProxyPort;
  if (!m_Store) m_Store = MakeDalCaseStatusStore(ctx.g_Common);
  modCommon::LoadTexts();
  return apt::CurrentThreadId();
}

void clsIPDownloadController::Report(int32_t lngSite, int32_t lngThread, const std::string& strIPID, int32_t lngRet,
                                     int32_t& lngWorkType, const std::string& strStatus) {
  try {
    LogDebug("Report:lngSite" + std::to_string(lngSite) + ":lngThread" + std::to_string(lngThread) + ":strIPID" +
             strIPID + ":lngWorkType" + std::to_string(lngWorkType) + ";lngRet:" + std::to_string(lngRet));
    if (!m_Host) {
      lngWorkType = 0;
      return;
    }
    if (lngWorkType == wtReportStatus) {
      IPStausChanged(lngSite, lngThread, strIPID, lngRet, lngWorkType, strStatus);
    } else if ((lngWorkType & wtGetIPList) == 0) {
      DoneIP(lngSite, lngThread, strIPID, lngRet, strStatus);
    } else {
      DoneIPList(lngSite, strIPID, lngRet, lngWorkType);
    }
  } catch (const com::ComError& e) {
    // A report that ran out of memory here is not taken: its sender, told
    // so, makes it again (a case's end would be lost otherwise).
    LogErrorQuietly(e, "Report", kModule);
    if (runtime::IsOutOfMemory(e)) throw;
  } catch (const std::bad_alloc&) {
    LogErrorQuietly(apt::ToComError(std::current_exception()), "Report", kModule);
    throw;
  } catch (const std::exception& e) {
    LogError(AsComError(e), "Report", kModule);
  }
}

void clsIPDownloadController::IPStausChanged(int32_t lngSite, int32_t lngThread, const std::string& strIPID,
                                             int32_t /*lngRet*/, int32_t& lngWorkType, const std::string& strStatus) {
  try {
    if (!m_WorkerDic || !m_QueueDic) return;
    const auto queue = Find(m_QueueDic.get(), lngSite);
    if (!queue) return;
    const Entry td = queue->Find(strIPID);
    if (!td) {
      LogFramed(korm::llWarning, UnknownCaseText(lngThread, lngSite, strIPID, Text().Err_IPNotExist),
                "IPStausChanged", kModule);
      return;
    }
    LogDebug("IPStausChanged:" + strIPID + " strStatus:" + strStatus);
    if (td->Status == kPaused) {
      lngWorkType = 0;
      LogFramed(korm::llDebug, UnknownCaseText(lngThread, lngSite, strIPID, Text().Err_IPBePaused),
                "IPStausChanged", kModule);
    } else if (td->Status == kFinished) {
      lngWorkType = wtStopWork;
      LogFramed(korm::llDebug, UnknownCaseText(lngThread, lngSite, strIPID, Text().Err_IPBeFinished),
                "IPStausChanged", kModule);
    } else {
      m_Host->IPStausChanged(strIPID, strStatus);
    }
  } catch (const com::ComError& e) {
    LogError(e, "IPStausChanged", kModule);
  } catch (const std::exception& e) {
    LogError(AsComError(e), "IPStausChanged", kModule);
  }
}

void clsIPDownloadController::DoneIP(int32_t lngSite, int32_t lngThread, const std::string& strIPID, int32_t lngRet,
                                     const std::string& strCause) {
  if (!m_QueueDic || !m_WorkerDic) return;
  BeginWorkSite(lngSite, EndCase(lngSite, lngThread, strIPID, lngRet, strCause));
}

std::shared_ptr<apt::ThreadHost> clsIPDownloadController::EndCase(int32_t lngSite, int32_t lngThread,
                                                                  const std::string& strIPID, int32_t lngRet,
                                                                  const std::string& strCause) {
  // Each step traps its own errors: the worker is freed whatever failed
  // before.
  auto step = [](auto&& f) {
    try {
      f();
    } catch (...) {
      LogErrorQuietly(apt::ToComError(std::current_exception()), "DoneIP", kModule);
    }
  };
  step([&] {
    const auto queue = Find(m_QueueDic.get(), lngSite);
    if (!queue) return;
    const Entry td = queue->Find(strIPID);
    if (!td) {
      LogFramed(korm::llWarning, UnknownCaseText(lngThread, lngSite, strIPID, Text().Err_IPNotExist), "DoneIP",
                kModule);
      return;
    }
    if (td->RunAgain && td->Status == kDownloading) {
      // Named again while it ran: it waits for its next run.
      td->RunAgain = false;
      td->Status = kWaiting;
    } else {
      queue->Remove(strIPID);
      ++m_RCount;
      LogDebug("DoneIP:Remove" + strIPID + "; m_RCount:" + std::to_string(m_RCount));
    }
    if (td->Status == kPaused || td->Status == kFinished) return;  // the order wrote the status already
    step([&] {
      if ((lngRet & (wtFailedCreateWorker | wtFailedSaveIP)) == 0) return;
      // A save that met the case's row held by another session leaves the
      // case as it was: nothing more is written of it.
      if ((lngRet & wtFailedSaveIP) != 0 && RowLeftHeld(strIPID)) {
        m_Store->LeftHeld(strIPID, true);
        return;
      }
      // A failure that met the database server away is the server's, not
      // the case's: the case is left paused for a later run.
      const bool serverAway = db::ServerAwayFailures() != td->ServerAwayAtStart;
      // The end must be written, or the run waits for a case no worker
      // runs: a write that ran out of memory is made again.
      bool saved = false;
      (void)runtime::SendWhileMemoryReturns(
          [&] {
            // A worker that could not start the case's work names why.
            std::optional<std::string> errInfo;
            if (!serverAway && (lngRet & wtFailedCreateWorker) != 0 && !strCause.empty()) errInfo = strCause;
            saved = m_Store->SaveStatus(strIPID, std::to_string(serverAway ? kPaused : kError), errInfo);
          },
          [](const com::ComError& e) { LogError(e, "DoneIP", kModule); });
      if (!saved) LogFramed(korm::llErr, Text().Err_SaveIPStaus + "ID:" + strIPID, "DoneIP", kModule);
      if (!saved && RowLeftHeld(strIPID)) m_Store->LeftHeld(strIPID, true);
    });
    step([&] {
      if (m_Host) m_Host->UpdateIP(strIPID);
    });
  });
  std::shared_ptr<apt::ThreadHost> w;
  step([&] {
    const auto pool = Find(m_WorkerDic.get(), lngSite);
    if (!pool) return;
    for (const auto& worker : *pool) {
      if (worker->td.IPID == strIPID && worker->td.ThreadID == lngThread) {
        worker->td.IPID.clear();
        worker->td.lngDownType = 0;
        worker->td.Status = kFree;
        w = worker->host;
        break;
      }
    }
  });
  return w;
}

void clsIPDownloadController::DoneIPList(int32_t lngSite, const std::string& strIPListID, int32_t lngRet,
                                         int32_t lngWorkType) {
  if (strIPListID.empty() || (lngRet & wtFailedCreateWorker) != 0) return;
  try {
    if (m_Host) m_Host->UpdateIP(strIPListID);
  } catch (const com::ComError& e) {
    LogError(e, "DoneIPList", kModule);
  }
  auto dic = com::Dictionary::Create();
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = strIPListID.find(';', start);
    const std::string part = strIPListID.substr(start, end == std::string::npos ? std::string::npos : end - start);
    try {
      dic->Add(com::Variant(part), com::Variant(lngSite));
    } catch (const com::ComError& e) {
      LogError(e, "DoneIPList", kModule);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  LogDebug("DoneIPList:Add" + std::to_string(dic->Count()) + ":" + strIPListID);
  StartDownload(dic, lngWorkType & wtGetOneIPAll);
}

void clsIPDownloadController::StartDownload(const com::DictionaryRef& dic, int32_t lngDownType) {
  try {
    StartDownloadCore(dic, lngDownType);
  } catch (const com::ComError& e) {
    LogError(e, "StartDownload", kModule);
  } catch (const std::exception& e) {
    LogError(AsComError(e), "StartDownload", kModule);
  }
}

void clsIPDownloadController::StartDownloadCore(const com::DictionaryRef& dic, int32_t lngDownType) {
  if (!m_Host || !dic || dic->Empty()) return;
  if (!m_QueueDic) m_QueueDic = std::make_shared<SiteMap<Queue>>();
  const std::string user = CurrentUserID();
  // Written before any case is queued: a case whose start was not written
  // is never handed out, by this call or by a later one on its site.
  StatusStatement statement(*m_Store, kWaiting, &user);
  for (const auto& entry : *dic) statement.Add(entry.key.ToString());
  statement.Finish();
  m_Count += static_cast<int32_t>(dic->Count());
  LogDebug("m_Count: " + std::to_string(m_Count) + "StartDownload: Add " + std::to_string(dic->Count()));
  // A case whose row another session holds keeps its state and is not
  // queued: it holds back no other case.
  const std::vector<std::string>& held = statement.Held();
  const auto isHeld = [&](const std::string& id) {
    return std::any_of(held.begin(), held.end(), [&](const std::string& h) { return text::EqualsIgnoreCase(h, id); });
  };
  for (const auto& entry : *dic) {
    const std::string id = entry.key.ToString();
    const int32_t site = entry.item.ToInt32();
    if (isHeld(id)) {
      m_Store->LeftHeld(id, false);
      continue;
    }
    auto queue = Find(m_QueueDic.get(), site);
    if (!queue) {
      queue = std::make_shared<Queue>();
      m_QueueDic->emplace_back(site, queue);
    }
    if (const Entry td = queue->Find(id)) {
      td->lngDownType |= lngDownType;
      // A case a worker is still running stays with that worker: handing it
      // to a second one would run both on the same case. It runs again
      // after this run's final report, so the new items are not lost.
      const bool running = WorkerRuns(site, id);
      td->Status = running ? kDownloading : kWaiting;
      td->RunAgain = running;
    } else {
      auto td2 = std::make_shared<clsThreadData>();
      td2->Site = site;
      td2->IPID = id;
      td2->lngDownType = lngDownType;
      td2->Status = kWaiting;
      queue->entries.push_back(td2);
    }
  }
  std::vector<int32_t> sites;
  for (const auto& [site, queue] : *m_QueueDic) sites.push_back(site);
  for (int32_t site : sites) BeginWorkSite(site, nullptr);
}

void clsIPDownloadController::SetStatuses(const com::DictionaryRef& dic, int32_t status) {
  StatusStatement statement(*m_Store, status, nullptr);
  for (const auto& entry : *dic) {
    const std::string id = entry.key.ToString();
    const int32_t site = entry.item.ToInt32();
    if (const auto queue = Find(m_QueueDic.get(), site)) {
      if (const Entry td = queue->Find(id)) {
        td->RunAgain = false;
        if (status == kPaused) {
          td->lngDownType = 0;
          td->Status = kPaused;
        } else if (td->Status == kDownloading) {
          td->lngDownType = 0;
          td->Status = kFinished;
        } else {
          queue->Remove(id);
        }
      }
    }
    statement.Add(id);
  }
  statement.Finish();
}

void clsIPDownloadController::PauseDownload(const com::DictionaryRef& dic) {
  try {
    if (!dic || dic->Empty()) return;
    SetStatuses(dic, kPaused);
  } catch (const com::ComError& e) {
    LogError(e, "PauseDownload", kModule);
  } catch (const std::exception& e) {
    LogError(AsComError(e), "PauseDownload", kModule);
  }
}

void clsIPDownloadController::FinishDownload(const com::DictionaryRef& dic) {
  try {
    if (!dic || dic->Empty()) return;
    SetStatuses(dic, kFinished);
  } catch (const com::ComError& e) {
    LogError(e, "FinishDownload", kModule);
  } catch (const std::exception& e) {
    LogError(AsComError(e), "FinishDownload", kModule);
  }
}

void clsIPDownloadController::PauseAllDownload(const com::DictionaryRef& /*dic*/, bool exitSystem) {
  ++m_PauseAllCount;
  try {
    if (exitSystem && m_WorkerDic) {
      std::vector<WorkerRef> all;
      for (const auto& [site, pool] : *m_WorkerDic) all.insert(all.end(), pool->begin(), pool->end());
      for (const auto& w : all) {
        w->td.IPID.clear();
        w->td.Status = kFree;
        w->td.ThreadID = 0;
      }
      for (const auto& w : all) {
        w->host->HostedObject().Call<clsWorkerController>([](clsWorkerController& x) { x.BeginWork(0, ""); });
      }
    }
    if (m_QueueDic) {
      bool anyNotPaused = false;
      for (const auto& [site, queue] : *m_QueueDic)
        for (const auto& td : queue->entries) anyNotPaused = anyNotPaused || td->Status != kPaused;
      if (anyNotPaused) {
        const std::string user = CurrentUserID();
        // StartDownload stamps an empty user as NULL, which "=" never matches.
        try {
          const std::vector<std::string> held = m_Store->UpdateCases(
              "DownloadStatusID = 1", "(DownloadStatusID = 2 OR DownloadStatusID = 0) AND CreatedBy" +
              (user.empty() ? std::string(" IS NULL") : "=" + m_Store->GuidLiteral(user)));
          m_HeldAtPause.insert(m_HeldAtPause.end(), held.begin(), held.end());
        } catch (const com::ComError& e) {
          if (e.Number() != db::kErrLockWait) throw;
          // The table itself is held: every case not paused yet is left as it was.
          for (const auto& [site, queue] : *m_QueueDic) {
            for (const auto& td : queue->entries) {
              if (td->Status != kWaiting && td->Status != kDownloading) continue;
              NoteHeld(td->IPID, e);
              m_HeldAtPause.push_back(td->IPID);
            }
          }
        }
      }
    }
    // A failed statement ends the member, as in the other orders: the queues
    // (and workers not told to end) stay, so nothing is forgotten that the
    // database still shows as waiting or running.
    m_QueueDic.reset();
    m_WorkerDic.reset();
  } catch (const com::ComError& e) {
    LogError(e, "PauseAllDownload", kModule);
  } catch (const std::exception& e) {
    LogError(AsComError(e), "PauseAllDownload", kModule);
  }
  // Workers told to end are let go whatever the statement met (a full
  // disk): kept, their threads would outlive the run.
  if (exitSystem) m_WorkerDic.reset();
}

void clsIPDownloadController::EndWork() {
  m_Host.reset();
  PauseAllDownload(nullptr, true);
}

void clsIPDownloadController::SetProxy(const std::string& strProxyIP, const std::string& strProxyPort) {
  auto& ctx = CurrentThreadContext();
  if (strProxyIP == ctx.g_strProxyIP && strProxyPort == ctx.g_strProxyPort) return;
  ctx.g_strProxyIP = strProxyIP;
  ctx.g_strProxyPort = strProxyPort;
  if (!m_WorkerDic) return;
  std::vector<WorkerRef> all;
  for (const auto& [site, pool] : *m_WorkerDic) all.insert(all.end(), pool->begin(), pool->end());
  for (const auto& w : all)
    w->host->HostedObject().Call<clsWorkerController>([&](clsWorkerController& x) { x.SetProxy(strProxyIP, strProxyPort); });
}

void clsIPDownloadController::ChangeLanguage(const std::string& strLangCode) {
  const auto& common = CurrentThreadContext().g_Common;
  if (!common) com::Raise(com::kErrObjectNotSet, kModule);
  if (strLangCode == common->g_CurrentLangCode) return;
  common->g_CurrentLangCode = strLangCode;
  modCommon::LoadTexts();
  if (!m_WorkerDic) return;
  std::vector<WorkerRef> all;
  for (const auto& [site, pool] : *m_WorkerDic) all.insert(all.end(), pool->begin(), pool->end());
  for (const auto& w : all)
    w->host->HostedObject().Call<clsWorkerController>([&](clsWorkerController& x) { x.ChangeLanguage(strLangCode); });
}

// ---- Scheduling -------------------------------------------------------------

clsIPDownloadController::WorkerRef clsIPDownloadController::GetAWorker(int32_t lngSite, std::optional<com::ComError>* ranShort) {
  try {
    if (!m_WorkerDic) m_WorkerDic = std::make_shared<SiteMap<Pool>>();
    auto pool = Find(m_WorkerDic.get(), lngSite);
    if (!pool) {
      pool = std::make_shared<Pool>();
      m_WorkerDic->emplace_back(lngSite, pool);
    }
    for (const auto& w : *pool)
      if (w->td.Status == kFree) return w;
    const double maxThreads = com::Variant(m_Store->MaxThreads(lngSite)).ToDouble();
    if (!(maxThreads > static_cast<double>(pool->size()))) return nullptr;
    auto w = std::make_shared<Worker>();
    w->td.Site = lngSite;
    w->td.Status = kFree;
    w->host = std::make_shared<apt::ThreadHost>();
    w->host->Create(kWorkerProgID);
    const apt::Proxy hosted = w->host->HostedObject();
    w->td.ThreadID = hosted.Call<clsWorkerController>([](clsWorkerController& x) { return x.ThreadID(); });
    const auto& ctx = CurrentThreadContext();
    const apt::Proxy self = apt::Proxy::Of(shared_from_this());
    // Read here: the call runs on the worker's thread, whose context has no
    // user yet.
    const std::string user = CurrentUserID();
    hosted.Call<clsWorkerController>([&](clsWorkerController& x) {
      return x.Init(self, ctx.g_Common->g_strBaseDirectory, ctx.g_Common->g_strAppName,
                    ctx.g_Common->g_strVMBaseDirectory, user,
                    ctx.g_Common->g_CurrentLangCode, ctx.g_strProxyIP, ctx.g_strProxyPort);
    });
    // The pool may have been dropped while the calls were out.
    if (auto current = Find(m_WorkerDic.get(), lngSite)) current->push_back(w);
    LogDebug("clsIPDownloadController.GetAWorker:new a worker!td.ThreadID:" + std::to_string(w->td.ThreadID));
    return w;
  } catch (const com::ComError& e) {
    LogErrorQuietly(e, "GetAWorker", kModule);
    if (ranShort && runtime::IsResourceShort(e)) {
      try {
        *ranShort = e;
      } catch (const std::bad_alloc&) {
        *ranShort = apt::OutOfMemoryError();
      }
    }
  } catch (const std::bad_alloc&) {
    LogErrorQuietly(apt::ToComError(std::current_exception()), "GetAWorker", kModule);
    if (ranShort) *ranShort = apt::OutOfMemoryError();
  } catch (const std::exception& e) {
    try {
      LogError(AsComError(e), "GetAWorker", kModule);
    } catch (...) {  // no memory left to log it
    }
  }
  return nullptr;
}

void clsIPDownloadController::BeginWorkSite(int32_t lngSite, const std::shared_ptr<apt::ThreadHost>& worker) {
  Entry td;
  WorkerRef w;
  // A pause of everything that arrives while a call to a worker is out
  // wrote its states already: nothing after it is handed out.
  const uint64_t pausesAtStart = m_PauseAllCount;
  const auto pausedMeanwhile = [&] { return m_PauseAllCount != pausesAtStart; };
  try {
    if (!m_Host) return;
    const auto queue = Find(m_QueueDic.get(), lngSite);
    if (!queue) return;
    const std::size_t size = queue->entries.size();
    // A case whose work could not start for want of memory or a thread
    // fails naming it; true when it left the queue.
    const auto failUnstarted = [&](int32_t thread, const std::string& id, const std::string& cause) {
      (void)EndCase(lngSite, thread, id, wtFailedCreateWorker, cause);
      return !queue->Find(id);
    };
    // The queue may shrink while a call to a worker is out: its size is read again before every step.
    for (std::size_t i = 0; i < size && i < queue->entries.size(); ++i) {
      if (pausedMeanwhile()) return;
      td = queue->entries[i];
      if (td->Status != kWaiting) {
        td.reset();
        continue;
      }
      w.reset();
      std::optional<com::ComError> ranShort;
      if (worker) {
        if (const auto pool = Find(m_WorkerDic.get(), lngSite)) {
          for (const auto& candidate : *pool)
            if (candidate->host == worker && candidate->td.Status == kFree) w = candidate;
        }
        if (!w) {
          w = GetAWorker(lngSite, &ranShort);
          LogFramed(korm::llWarning, "Error!The thread appeared unpredictable switching!td.IPID:" + td->IPID,
                    "BeginWorkSite", kModule);
        }
      } else {
        w = GetAWorker(lngSite, &ranShort);
      }
      if (!w && ranShort && !pausedMeanwhile() && !HasWorkers(lngSite)) {
        // No worker of the site is left to come back for the case: it fails
        // as one whose work could not start, and the next case tries again.
        td->ServerAwayAtStart = db::ServerAwayFailures();
        if (failUnstarted(0, td->IPID, runtime::CaseCause(*ranShort))) --i;
        td.reset();
        continue;
      }
      if (!w || pausedMeanwhile()) return;
      // Paused or finished on its own while the worker was being made.
      if (td->Status != kWaiting) {
        td.reset();
        continue;
      }
      if (!SaveHandedOut(*m_Store, td->IPID)) {
        LogFramed(korm::llErr, Text().Err_SaveIPStaus + "td.IPID:" + td->IPID, "BeginWorkSite", kModule);
        // A case whose row another session holds, or that was deleted
        // meanwhile, stops only itself: it leaves the queue as it was, and
        // its worker takes the next case.
        const bool held = RowLeftHeld(td->IPID);
        if (!held && !m_Store->CaseGone(td->IPID)) return;
        if (held) m_Store->LeftHeld(td->IPID, false);
        queue->Remove(td->IPID);
        ++m_RCount;
        --i;
        td.reset();
        continue;
      }
      td->ServerAwayAtStart = db::ServerAwayFailures();
      td->Status = kDownloading;
      w->td.Status = kDownloading;
      w->td.IPID = td->IPID;
      w->td.lngDownType = td->lngDownType | (worker ? 0 : wtNeedReLogin);
      const std::string id = td->IPID;
      const int32_t downType = w->td.lngDownType;
      LogDebug("I:" + std::to_string(i) + "clsIPDownloadController:BeginWorkSite:Start Download IP:" + id +
               "THREAD:" + std::to_string(w->td.ThreadID));
      const std::shared_ptr<apt::ThreadHost> host = w->host;
      try {
        host->HostedObject().Call<clsWorkerController>(
            [&](clsWorkerController& x) { x.BeginWork(lngSite, id, downType); });
      } catch (...) {
        const com::ComError e = apt::ToComError(std::current_exception());
        if (!runtime::IsOutOfMemory(e)) throw;
        // The worker could not take the case for want of memory: the case
        // fails as one whose work could not start, and the worker, free
        // again, takes the next one.
        const bool left = failUnstarted(w->td.ThreadID, id, runtime::CaseCause(e));
        try {
          LogError(e, "BeginWorkSite", kModule, "td.IPID:" + id);
        } catch (...) {  // no memory left to log it
        }
        if (left) --i;
        td.reset();
        w.reset();
        continue;
      }
      LogDebug("I:" + std::to_string(i) + "clsIPDownloadController:UpdateIP:" + id + " ThreadID" +
               std::to_string(w->td.ThreadID) + "DownType:" + std::to_string(downType));
      if (m_Host) m_Host->UpdateIP(id);
      if (worker) return;
      td.reset();
      w.reset();
    }
  } catch (const com::ComError& e) {
    // A worker that is not there any more: the case goes back to the queue.
    if ((e.Number() == com::kErrObjectNotSet || e.Number() == apt::kErrDisconnected) && td && w) {
      td->Status = kWaiting;
      w->td.IPID.clear();
      w->td.Status = kFree;
    }
    LogError(e, "BeginWorkSite", kModule, td ? "td.IPID:" + td->IPID : std::string());
  } catch (const std::exception& e) {
    LogError(AsComError(e), "BeginWorkSite", kModule, td ? "td.IPID:" + td->IPID : std::string());
  }
}

std::vector<com::MemberInfo> clsIPDownloadController::Members() const {
  std::vector<com::MemberInfo> members;
  for (const char* name : {"IPStausChanged", "DoneIP", "DoneIPList", "Report", "StartDownload", "PauseDownload",
                           "PauseAllDownload", "FinishDownload", "Init", "SetProxy", "ChangeLanguage", "EndWork"})
    members.push_back({name, com::kInvokeFunction});
  return members;
}

}  // namespace brivo
