#include "engine/runtime/per_case_driver.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "bll/bll_main.h"
#include "bll/enums.h"
#include "common/clock.h"
#include "common/file_system.h"
#include "engine/controller/site_server.h"
#include "engine/controller/work_bookkeeping.h"
#include "engine/files/case_folder.h"
#include "engine/files/mod_common_files.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/case_cause.h"
#include "engine/runtime/case_saving.h"
#include "engine/runtime/case_url.h"
#include "engine/runtime/held_rows.h"
#include "engine/runtime/fetch.h"
#include "engine/runtime/file_write_failure.h"
#include "engine/runtime/login.h"
#include "engine/runtime/memory_retry.h"
#include "engine/runtime/response_status.h"
#include "engine/runtime/runtime_log.h"
#include "platform/apartment/errors.h"
#include "platform/apartment/thread_id.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "platform/fd/beside_names.h"
#include "platform/fd/folders.h"
#include "platform/http/transfer_control.h"
#include "platform/text/utf16.h"

namespace brivo::modCommon {
namespace {

constexpr std::size_t kErrInfoLimit = 500;
constexpr std::size_t kErrInfoBeforeProxy = 450;
constexpr int32_t kOtherSiteFinalReport = -100;

bool IsSite(int32_t lngSite, SiteEnum site) { return lngSite == static_cast<int32_t>(site); }

std::string StatusText(StatusEnum status) { return std::to_string(static_cast<int32_t>(status)); }

// Before a final report that ran out of memory is tried again, the thread
// lets go of the memory it holds in reserve for it.
constexpr std::size_t kReportReserve = std::size_t{256} << 10;

// Memory the thread holds back while a case works, so that its final
// report can still be made once the work has taken all there was.
thread_local std::unique_ptr<char[]> t_reportReserve;

void HoldReportReserve() noexcept {
  if (!t_reportReserve) t_reportReserve.reset(new (std::nothrow) char[kReportReserve]);
}

// Runs one step; an error of any kind (adapter members are not all ours) is
// logged and the caller goes on.
template <class Step>
void Guarded(const char* procedure, Step&& step) {
  try {
    step();
  } catch (...) {
    try {
      runtime::Log(runtime::ErrText(apt::ToComError(std::current_exception()), procedure));
    } catch (...) {
      // No memory left to log it: the step's failure still ends here.
    }
  }
}

void AppendErrInfo(CaseInfo& c, const std::string& text) { c.SetErrInfo(c.ErrInfo() + text); }

// The per-case bits the class answers for: CNIPRV1 also has its coded XML.
int32_t CaseWorkBits(const AdapterState& s) {
  return IsSite(s.g_lngSite, SiteEnum::CNIPRV1) ? (wtGetOneIPAll | wtDownXmlDoc) : wtGetOneIPAll;
}

// A request that holds none of the bits the site's cases answer for runs no
// work item: the case is not done, whatever the mask comparison says.
bool NoWorkForSite(const AdapterState& s) { return (s.g_lngWorkType & CaseWorkBits(s)) == 0; }

bool AllDownloadsDone(const AdapterState& s) {
  const int32_t bits = CaseWorkBits(s);
  return (s.g_lngWorkType & bits) == (s.g_ret & bits);
}

std::shared_ptr<CaseInfo> NewCaseModel(AdapterState& s) {
  if (!s.g_Bll) com::Raise(com::kErrObjectNotSet, "LoadCurrentIP");
  auto model = std::dynamic_pointer_cast<CaseInfo>(s.g_Bll->CaseInfoCM()->GenerateModel());
  if (!model) com::Raise(com::kErrObjectNotSet, "LoadCurrentIP");
  return model;
}

std::shared_ptr<CaseInfo> BareCase(AdapterState& s) {
  auto bare = NewCaseModel(s);
  bare->SetID(s.g_strQueryOrIPID);
  bare->SetChangedFields(nullptr);
  bare->SetPersistent(true);
  return bare;
}

// A write that a kill cut left its temporary beside a file of the case: it
// goes before anything is taken from there, as it is never a file of the
// case. Only the folders the case's files are kept in are looked at (the
// case folder, its download and pages folders); a folder of the user's is
// the user's, whatever it holds. A helper on another site works in its
// parent's case, whose writes are its parent's.
void RemoveWriteLeftovers(AdapterState& s) {
  if (s.g_bOtherSite || !s.g_CaseInfo) return;
  korm::dal::ClassMapRef cm;
  const std::string folder = GetIPFolder(cm, "", *s.g_CaseInfo, false);
  if (folder.empty()) return;
  const korm::clsFileSystem fs;
  const std::string download = DownloadFolder(s.g_DownloadSettings, folder);
  plat::RemoveBesideLeftovers({folder, download, fs.BuildPath(download, s.g_DownloadSettings.g_strPagesFolder)});
}

// Every folder the case's asked-for files go into, made with the folders
// above it before anything is fetched: a folder that cannot be made ends
// the case there, named with why, instead of every fetched file failing.
bool MakeCaseFolders(AdapterState& s) {
  if (!s.g_CaseInfo) return true;
  int32_t pending = 0;
  for (const int32_t bit : std::array<int32_t, 5>{wtSaveHtmlPage, wtDownAbstractPic, wtDownDoc, wtDownDocFrontPage,
                                                  wtDownXmlDoc}) {
    if (IsWorkRequested(bit) && !IsWorkDone(bit)) pending |= bit;
  }
  if (pending == 0) return true;
  korm::dal::ClassMapRef cm;
  const std::string folder = GetIPFolder(cm, "", *s.g_CaseInfo, false);
  if (folder.empty()) return true;
  for (const std::string& each : CaseWriteFolders(s.g_DownloadSettings, folder, pending)) {
    const plat::FolderResult made = plat::MakeFolders(each);
    if (made.error == 0) continue;
    AddFolderNotMade(made.where, made.error);
    runtime::Log(runtime::NowText() + ":GetOneIP:" + FolderNotMade(made.where, made.error) + ";ID:" +
                 s.g_strQueryOrIPID);
    return false;
  }
  return true;
}

// ---- Base page ----------------------------------------------------------------------

bool AdapterFetchesBasePage(int32_t site) {
  for (SiteEnum s : {SiteEnum::PSS, SiteEnum::CNIPR, SiteEnum::CNIPRV1, SiteEnum::CPRS, SiteEnum::EPO_OPS,
                     SiteEnum::WIPO, SiteEnum::US_PATFT, SiteEnum::US_APPFT, SiteEnum::JP_IPDL, SiteEnum::KRPO,
                     SiteEnum::INPO, SiteEnum::TWPO, SiteEnum::TWPOEN, SiteEnum::HKPO, SiteEnum::PATENTLENS,
                     SiteEnum::GOOGLE, SiteEnum::SOOPAT, SiteEnum::INNOJOY}) {
    if (IsSite(site, s)) return true;
  }
  return false;
}

// Sites whose work members read their pages themselves instead of g_Doc.
bool KeepsBasePageOutOfDoc(int32_t site) {
  for (SiteEnum s : {SiteEnum::PSS, SiteEnum::CNIPR, SiteEnum::EPO_OPS, SiteEnum::WIPO, SiteEnum::TWPO,
                     SiteEnum::TWPOEN, SiteEnum::PATENTLENS, SiteEnum::GOOGLE, SiteEnum::INNOJOY}) {
    if (IsSite(site, s)) return true;
  }
  return false;
}

bool FetchBasePage(AdapterState& s, clsSiteServer& adapter) {
  const int32_t site = s.g_lngSite;
  if (FetchesCaseUrlItself(site)) {
    std::string url = CurrentCase(s).URL();
    std::string cookie;
    if (IsSite(site, SiteEnum::SIPO) && s.g_DownloadSettings.g_lngSIPOUrlCorrect == 1) {
      url = clsBllMain::CorrectIPUrl(url, site);
    } else if (IsSite(site, SiteEnum::EPO) && s.g_strSessionID.empty()) {
      cookie = "JSESSIONID";  // the site's session starts with its first page
    }
    return GetHtmlPage(url, "GET", "", cookie, false, nullptr, false);
  }
  if (AdapterFetchesBasePage(site)) return adapter.GetBasePage().value_or(false);
  return false;
}

// The case's page address: its URL, completed against the site's address
// when the site stores it relative to its server.
std::string CasePageAddress(AdapterState& s) {
  std::string address = CurrentCase(s).URL();
  if (s.g_Site) clsBllMain::GetFullUrl(address, s.g_Site->URL());
  return address;
}

// The page at its address, so that its relative links resolve as the
// browser resolves them.
void WritePageIntoDoc(AdapterState& s) {
  if (!s.g_Http) return;
  const std::string page = s.g_Http->ResponseText();
  const std::string address = CasePageAddress(s);
  if (auto* doc = std::get_if<xml::Document>(&s.g_Doc)) {
    doc->LoadXML(page);
    return;
  }
  if (!std::holds_alternative<html::Document>(s.g_Doc)) s.g_Doc = html::Document();
  std::get<html::Document>(s.g_Doc).Write(page, address.empty() ? html::kBlankUrl : std::string_view(address));
}

std::string BasePageFailure(const AdapterState& s) { return s.Err_DownBasicPage + LastResponseStatus() + "\r\n"; }

// ---- Work items ---------------------------------------------------------------------

// The adapter member of one work bit; False ends the case's remaining items.
bool RunWorkMember(AdapterState& s, clsSiteServer& adapter, int32_t bit) {
  switch (bit) {
    case wtDownBasicInf: return adapter.DownBasicInf(bit);
    case wtDownLawStatus: return adapter.DownLawStatus(bit);
    case wtDownFamily: return adapter.DownPatentFamily(bit);
    case wtDownCited: return adapter.DownDownPatentCiting(bit);
    case wtDownDoc: return adapter.DownDoc(bit);
    case wtDownDocFrontPage: return adapter.DownDocFrontPage(bit);
    case wtDownAbstractPic: return adapter.DownAbstractPic(bit);
    default: return true;
  }
}

void RunWorkItems(AdapterState& s, clsSiteServer& adapter) {
  const std::array<int32_t, 7> order = s.g_WorkOrder;
  for (const int32_t bit : order) {
    if (bit != 0 && IsWorkRequested(bit)) {
      // The report may serve calls that change the thread's state.
      const std::string id = s.g_strQueryOrIPID;
      if (!ReportIPStausChanged(0, id, wtReportStatus, GetWorkName(bit))) return;
      if (!IsWorkDone(bit) && !RunWorkMember(s, adapter, bit)) return;
    }
    // The coded XML takes its turn after the documents', when it is asked for.
    if (bit == wtDownDoc && (CaseWorkBits(s) & wtDownXmlDoc) && IsWorkRequested(wtDownXmlDoc) &&
        !IsWorkDone(wtDownXmlDoc))
      (void)adapter.DownXML(wtDownXmlDoc);
  }
}

// ---- Finishing ----------------------------------------------------------------------

// The helper's file statuses, two bits each: picture, front page, document.
int32_t PackedFileStatuses(AdapterState& s) {
  if (!s.g_CaseInfo) return 0;
  CaseInfo& c = *s.g_CaseInfo;
  int32_t packed = 0;
  const auto field = [&](int32_t bit, const std::string& value, int32_t factor) {
    if ((s.g_lngWorkType & bit) == 0 || value.empty()) return;
    packed |= static_cast<int32_t>(com::Variant(value).ToDouble()) * factor;
  };
  field(wtDownAbstractPic, c.APicStatusID(), 1);
  field(wtDownDocFrontPage, c.DocFStatusID(), 4);
  field(wtDownDoc, c.DocStatusID(), 16);
  return packed;
}

void ReportToParent(AdapterState& s) {
  std::string packed;
  Guarded("FinishIP", [&] { packed = std::to_string(PackedFileStatuses(s)); });
  Guarded("FinishIP", [&] {
    const std::string id = s.g_strQueryOrIPID;
    const int32_t done = s.g_ret;
    int32_t workType = s.g_lngWorkType;
    s.g_Controller.Call<clsReportTarget>(
        [&](clsReportTarget& parent) { parent.Report(kOtherSiteFinalReport, id, done, workType, packed); });
    s.g_lngWorkType = workType;
  });
}

void LogFinishFailure(const com::ComError& e) { runtime::Log(runtime::ErrText(e, "FinishIP")); }

// The report the worker and the controller wait for; its failure is seen
// here, not logged away as a status report's.
void SendFinalReport(AdapterState& s) {
  (void)runtime::SendWhileMemoryReturns(
      [&] {
        const std::string id = s.g_strQueryOrIPID;
        (void)DeliverReport(s.g_ret, id, s.g_lngWorkType, "");
      },
      LogFinishFailure, [] { t_reportReserve.reset(); });
}

StatusEnum FinalStatus(const AdapterState& s) {
  if (s.g_lngWorkType == 0) return StatusEnum::paused;
  if (s.g_lngWorkType == wtStopWork) return StatusEnum::Finished;
  if (NoWorkForSite(s)) return StatusEnum::Error;
  if (AllDownloadsDone(s) && (!s.g_OtherSite || s.g_bOtherSiteDone)) return StatusEnum::Finished;
  return StatusEnum::Error;
}

void SetFinalStatus(AdapterState& s) {
  CaseInfo& c = CurrentCase(s);
  StatusEnum status = FinalStatus(s);
  // Work cut by a database server that did not answer (the case's own row
  // not read, a site's record, a save) is the server's fault, not the
  // case's: it is left paused for a later run.
  if (status == StatusEnum::Error && db::ServerAwayFailures() != s.g_serverAwayAtStart) {
    status = StatusEnum::paused;
    runtime::Log(runtime::NowText() + ":FinishIP:the database server did not answer during the case, left paused;ID:" +
                 s.g_strQueryOrIPID);
  }
  c.SetDownloadStatusID(StatusText(status));
  if (status != StatusEnum::Error) return;
  // A proxy of the site's own list was used: name it, so a bad one can be found.
  if (!s.g_strCurProxyIP.empty() && s.g_strCurProxyIP != s.g_strProxyIP) {
    std::string errInfo = c.ErrInfo();
    if (text::Utf16Length(errInfo) > kErrInfoBeforeProxy) errInfo = text::Left(errInfo, kErrInfoBeforeProxy) + "\r\n";
    c.SetErrInfo(errInfo + "Proxy:" + s.g_strCurProxyIP + ":" + s.g_strCurProxyPort + "\r\n");
  }
}

void CutErrInfo(AdapterState& s) {
  CaseInfo& c = CurrentCase(s);
  if (text::Utf16Length(c.ErrInfo()) > kErrInfoLimit) c.SetErrInfo(text::Left(c.ErrInfo(), kErrInfoLimit));
}

// The site's pause between cases; time spent since the previous case counts.
void PauseBeforeNextCase(AdapterState& s) {
  if (!s.g_Site) return;
  const std::string interval = s.g_Site->ItemInterval();
  if (interval.empty()) return;
  korm::Clock& clock = korm::CurrentClock();
  const com::Variant value(interval);
  double intervalMs = 0;
  bool numeric = true;
  try {
    intervalMs = value.ToDouble();
  } catch (const com::ComError&) {
    numeric = false;
  }
  if (numeric) {
    // Unsigned subtraction keeps the elapsed time right across the tick
    // count's wrap-around.
    const double elapsed = s.g_lngLastFinishTick == 0 ? 0.0 : static_cast<double>(clock.TickCount() - s.g_lngLastFinishTick);
    const double wait = intervalMs - elapsed;
    if (wait >= 1) {
      const auto waitMs = static_cast<long long>(wait);
      clock.Sleep(std::chrono::milliseconds(waitMs));
      if (runtime::CanLogDebug()) {
        runtime::Log(runtime::NowText() + std::to_string(apt::CurrentThreadId()) + ";g_Site:" + s.g_Site->Name() +
                     ";IPID:" + s.g_strQueryOrIPID + ";modCommon:FinishIP:Sleep" + std::to_string(waitMs));
      }
    }
  }
  s.g_lngLastFinishTick = clock.TickCount();
}

}  // namespace

bool FetchesCaseUrlItself(int32_t site) {
  return IsSite(site, SiteEnum::SIPO) || IsSite(site, SiteEnum::EPO) || IsSite(site, SiteEnum::CA_CPD) ||
         IsSite(site, SiteEnum::DE_DPMA) || IsSite(site, SiteEnum::DE_DEPA) || IsSite(site, SiteEnum::AUPO);
}

std::string CaseUrl(CaseInfo& c, int32_t site) {
  return text::Utf16Length(c.IPNO()) <= 1 ? clsBllMain::GetIPUrl(c, std::to_string(site)) : c.URL();
}

bool LoadCurrentIP() {
  AdapterState& s = ThreadAdapterState();
  const bool firstCase = !s.g_CaseInfo;
  // Nothing of the previous case may reach this one, whatever fails below:
  // until the row is read, the case is a stored row known only by its ID,
  // so the finish writes the driver's own columns and nothing else.
  s.g_CaseInfo.reset();
  s.g_CaseInfo = BareCase(s);
  if (firstCase) LoadDownloadSettings();
  auto model = NewCaseModel(s);
  model->SetErrInfo("");
  model->SetID(s.g_strQueryOrIPID);
  try {
    // The case table another session holds for writing holds back this
    // case a moment only (the run's bound on lock waits): it is left as it
    // was, as a held row leaves it.
    model->Retrieve();
  } catch (const com::ComError& e) {
    if (e.Number() == db::kErrLockWait) NoteHeld(s.g_strQueryOrIPID, e);
    throw;
  }
  model->SetErrInfo("");
  s.g_CaseInfo = model;
  return true;
}

bool GetIPUrl(clsSiteServer& adapter) {
  AdapterState& s = ThreadAdapterState();
  CaseInfo& c = CurrentCase(s);
  const int32_t site = s.g_lngSite;
  if (text::Utf16Length(c.IPNO()) <= 1) {
    if (IsSite(site, SiteEnum::PSS) || IsSite(site, SiteEnum::CPRS) || IsSite(site, SiteEnum::INNOJOY)) {
      (void)adapter.GetIPUrl();
    } else {
      c.SetURL(CaseUrl(c, site));
    }
  }
  // The helper brings the publication number into its service's form
  // whether or not the address was built.
  if (s.g_bOtherSite && IsSite(site, SiteEnum::EPO_OPS)) return adapter.CheckNumber().value_or(true);
  return true;
}

void FinishIP() {
  AdapterState& s = ThreadAdapterState();
  if (s.g_bOtherSite) {
    ReportToParent(s);
    return;
  }
  // Requests cancelled because the program is stopping leave the case
  // paused, as a pause answered to a status report does.
  if (http::TransfersCancelled() && !IsWorkStopped() && !AllDownloadsDone(s)) s.g_lngWorkType = 0;
  // Each step on its own: whatever fails, the case is saved and the final
  // report goes out, since the worker and the controller wait for it.
  // Without its end state the case would be saved as still running: memory
  // that ran out is waited for here too.
  const bool ended = runtime::SendWhileMemoryReturns([&] { SetFinalStatus(s); }, LogFinishFailure);
  Guarded("FinishIP", [&] { CutErrInfo(s); });
  Guarded("FinishIP", [&] { FixIPNO(); });
  // No case object, an error around the save or no end state to save is a
  // failed save too: the controller then records the case's error itself.
  bool saved = false;
  Guarded("FinishIP", [&] { saved = SaveIP(CurrentCase(s), 0); });
  if (!saved || !ended) s.g_ret |= wtFailedSaveIP;
  SendFinalReport(s);
  if (IsWorkStopped()) return;
  Guarded("FinishIP", [&] { PauseBeforeNextCase(s); });
}

void GetOneIP(clsSiteServer& adapter) {
  AdapterState& s = ThreadAdapterState();
  HoldReportReserve();
  // Whatever the failure (memory that ran out included), the case is
  // finished below: its error text and log line are what can be kept.
  const auto fail = [&](const com::ComError& e) {
    Guarded("GetOneIP", [&] {
      if (s.g_CaseInfo) AppendErrInfo(*s.g_CaseInfo, s.Err_GetOneIP + runtime::CaseCause(e));
    });
    Guarded("GetOneIP", [&] { runtime::Log(runtime::ErrText(e, "GetOneIP")); });
  };
  try {
    LoadCurrentIP();
    if (s.g_lngWorkType != 0 && s.g_lngWorkType != wtStopWork && NoWorkForSite(s)) {
      runtime::Log(runtime::NowText() + ":GetOneIP:none of the work items asked for (" +
                   std::to_string(s.g_lngWorkType) + ") is one site " + std::to_string(s.g_lngSite) +
                   " offers;ID:" + s.g_strQueryOrIPID);
    }
    RemoveWriteLeftovers(s);
    PreGetDoc();
    if (!AllDownloadsDone(s) && MakeCaseFolders(s) && LoginServer(adapter)) {
      GetIPUrl(adapter);
      s.g_bAnswerRefused = false;
      if (!FetchBasePage(s, adapter)) {
        // A page the stopping run cut off did not fail: the case is paused.
        if (!s.g_bAnswerRefused && !http::TransfersCancelled()) AppendErrInfo(CurrentCase(s), BasePageFailure(s));
      } else {
        if (!KeepsBasePageOutOfDoc(s.g_lngSite)) WritePageIntoDoc(s);
        RunWorkItems(s, adapter);
      }
    }
  } catch (...) {
    fail(apt::ToComError(std::current_exception()));
  }
  FinishIP();
}

}  // namespace brivo::modCommon
