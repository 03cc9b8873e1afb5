#include "engine/runtime/case_saving.h"

#include <chrono>
#include <optional>
#include <string>

#include "bll/bll_main.h"
#include "bll/enums.h"
#include "common/clock.h"
#include "common/date_time.h"
#include "dal/broker/update_condition.h"
#include "dal/query/query.h"
#include "dal/state/error_convention.h"
#include "dal/whole_write.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/case_write_gate.h"
#include "engine/runtime/held_rows.h"
#include "engine/runtime/runtime_log.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "platform/db/server_wait.h"
#include "platform/text/utf16.h"

namespace brivo::modCommon {
namespace {

constexpr int32_t kMaxRetries = 3;
constexpr std::chrono::milliseconds kRetryPause{5000};
constexpr std::size_t kErrInfoDescriptionUnits = 450;

bool IsSiteOf(int32_t lngSite, SiteEnum site) { return lngSite == static_cast<int32_t>(site); }

// What a save changes on the object: restored when the transaction that held
// the save is rolled back, so that the next attempt writes the case again.
struct ModelSnapshot {
  explicit ModelSnapshot(CaseInfo& model)
      : id(model.ID()), persistent(model.Persistent()), changed(model.ChangedFields()) {
    if (changed) changed = std::make_shared<com::Dictionary>(*changed);
  }
  void Restore(CaseInfo& model) const {
    model.SetID(id);
    model.SetChangedFields(changed ? std::make_shared<com::Dictionary>(*changed) : nullptr);
    model.SetPersistent(persistent);
  }
  std::string id;
  bool persistent;
  com::DictionaryRef changed;
};

std::string RootQueryID(const std::string& strQueryID) {
  const com::ObjectRef root = clsBllMain::GetRootQuery(strQueryID);
  if (!root) com::Raise(com::kErrObjectNotSet, "SaveIP", "The root query of " + strQueryID + " was not found.");
  if (const auto* query = dynamic_cast<const korm::dal::clsQuery*>(root.get())) return query->ID;
  return root->GetProperty("ID").ToString();
}

// The case and its query link. The caller holds the transaction.
void SaveWithLink(AdapterState& s, CaseInfo& model) {
  model.Save();
  if (!s.g_Bll) com::Raise(com::kErrObjectNotSet, "SaveIP");
  s.g_Bll->CheckQCIExist(s.g_strQueryOrIPID, model.ID(), RootQueryID(s.g_strQueryOrIPID));
}

// Marks the stored row of the case as failed: status 3 and the error text;
// only these two columns (with the broker's system columns) are written.
void SaveFailureRecord(AdapterState& s, const std::string& strID, const std::string& description) {
  try {
    if (!s.g_Bll) com::Raise(com::kErrObjectNotSet, "SaveIP");
    auto record = std::dynamic_pointer_cast<CaseInfo>(s.g_Bll->CaseInfoCM()->GenerateModel());
    if (!record) com::Raise(com::kErrObjectNotSet, "SaveIP");
    record->SetID(strID);
    record->SetDownloadStatusID(std::to_string(static_cast<int32_t>(StatusEnum::Downloading)));
    record->SetChangedFields(nullptr);
    record->SetDownloadStatusID(std::to_string(static_cast<int32_t>(StatusEnum::Error)));
    record->SetErrInfo(s.Err_SaveIP + text::Left(description, kErrInfoDescriptionUnits));
    record->SetPersistent(true);
    record->Save();
  } catch (const com::ComError&) {
    const auto& common = s.g_Common;
    const std::string line = s.Err_SaveIPStaus + "ID:" + strID;
    runtime::Log(common ? common->GetErrString1(line, "SaveIP", "modCommon") : line);
  }
}

thread_local std::string t_lastSaveFailure;

// An update that found no row it might write.
bool NoRowWritten(const com::ComError& e) {
  return e.Number() == korm::dal::DalErrorNumber(korm::dal::kErrUpdateFailed.code);
}

}  // namespace

bool SaveIP(CaseInfo& model, int32_t lngMode) {
  AdapterState& s = ThreadAdapterState();
  const bool withLink = lngMode >= intCreate && lngMode <= ireUpdate;
  if (lngMode != 0 && !withLink) return true;
  t_lastSaveFailure.clear();

  korm::dal::RelationalDatabaseRef database;
  if (withLink && s.g_CaseInfoDBHelper) database = s.g_CaseInfoDBHelper->Database();

  // The case's rows are written only while the run holds the case: the
  // write carries that in its statement.
  const korm::dal::RelationalDatabaseRef caseDatabase =
      s.g_CaseInfoDBHelper ? s.g_CaseInfoDBHelper->Database() : nullptr;
  bool heldAgain = false;
  int32_t retries = 0;
  for (;;) {
    std::optional<ModelSnapshot> snapshot;
    // The run no longer holds the database: the row may be another host's.
    if (!CaseWritesAllowed()) {
      runtime::Log("SaveIP:the run no longer holds its database; not saved ID:" + model.ID());
      return false;
    }
    const std::string condition = CaseRowCondition(caseDatabase.get());
    const korm::dal::ScopedUpdateCondition carried("CaseInfo", condition);
    // A row another session holds holds back this case only, a moment at
    // most (the run's bound on lock waits): the wait is never taken for a
    // silent server, and the case is left as it was.
    const uint64_t awayBefore = db::ServerAwayFailures();
    try {
      if (!withLink) {
        model.Save();
      } else {
        if (!database) com::Raise(com::kErrObjectNotSet, "SaveIP");
        snapshot.emplace(model);
        // The case and its link are stored whole or not at all, on every
        // dialect: the MySQL dialect's own BeginTrans begins nothing, and a
        // link that failed (its table held) would leave the case stored
        // without it. Rolled back and closed before the failure is handled.
        korm::dal::WholeWrite write(database);
        SaveWithLink(s, model);
        write.Commit();
      }
      NoteRowWritten(model.ID());
      return true;
    } catch (const com::ComError& e) {
      runtime::Log(runtime::ErrText(e, "SaveIP") + "ID:" + model.ID());
      if (e.Number() == db::kErrLockWait) {
        if (s.g_CaseInfoDBHelper) {
          NoteHeldWrite(*s.g_CaseInfoDBHelper, model.ID(), e, condition);
        } else {
          NoteHeld(model.ID(), e);
        }
        runtime::Log("SaveIP:another database session holds the row; not saved ID:" + model.ID());
        return false;
      }
      if (!condition.empty() && NoRowWritten(e)) {
        // Nothing of the save landed: the run may have lost the case, and
        // then writes nothing more of it.
        if (!CaseWritesAllowed()) {
          runtime::Log("SaveIP:the run no longer holds the case; not saved ID:" + model.ID());
          return false;
        }
        // Taken back on a new session since the condition was made: once
        // more, with the condition of that session.
        if (!heldAgain && CaseRowCondition(caseDatabase.get()) != condition) {
          heldAgain = true;
          if (snapshot) snapshot->Restore(model);
          continue;
        }
      }
      // A server that went away is the server's failure, not the case's;
      // during a run its open waited already within the run's one bound.
      const bool serverAway = db::ServerAwayFailures() != awayBefore;
      if (serverAway && db::ServerWaitsLive()) {
        t_lastSaveFailure = e.Description();
        return false;
      }
      if (e.Number() == db::kErrUnspecified && retries < kMaxRetries) {
        // The whole attempt runs again in a new transaction: the rolled-back
        // case must not be left to a later step without its link.
        if (snapshot) snapshot->Restore(model);
        korm::CurrentClock().Sleep(kRetryPause);
        ++retries;
        continue;
      }
      t_lastSaveFailure = e.Description();
      if (CaseWritesAllowed()) SaveFailureRecord(s, model.ID(), e.Description());
      return false;
    }
  }
}

std::string LastSaveFailure() { return t_lastSaveFailure; }

void FixIPNO() {
  AdapterState& s = ThreadAdapterState();
  if (!s.g_CaseInfo) return;
  CaseInfo& c = *s.g_CaseInfo;
  if (text::Utf16Length(c.IPNO()) > 1) return;
  if (c.DownloadStatusID() != std::to_string(static_cast<int32_t>(StatusEnum::Finished))) {
    c.SetURL("");
    return;
  }
  const int32_t site = s.g_lngSite;
  if (IsSiteOf(site, SiteEnum::SIPO) || IsSiteOf(site, SiteEnum::CPRS) || IsSiteOf(site, SiteEnum::SOOPAT)) {
    const std::string appNO = c.AppNO();
    c.SetIPNO(text::EqualsIgnoreCase(text::Left(appNO, 2), "CN") ? appNO : "CN" + appNO);
  } else if (IsSiteOf(site, SiteEnum::PSS) || IsSiteOf(site, SiteEnum::CNIPR) || IsSiteOf(site, SiteEnum::EPO_OPS)) {
    c.SetIPNO(c.AppNO());
  } else if (IsSiteOf(site, SiteEnum::US_PATFT)) {
    std::string regNO = c.RegNO();
    std::erase(regNO, ',');
    c.SetIPNO(regNO);
  } else if (IsSiteOf(site, SiteEnum::US_APPFT)) {
    c.SetIPNO(c.PubNO());
  } else if (IsSiteOf(site, SiteEnum::KRPO)) {
    c.SetIPNO("KR" + c.AppNO());
  } else if (IsSiteOf(site, SiteEnum::AUPO)) {
    c.SetIPNO("AU" + c.AppNO());
  } else if (IsSiteOf(site, SiteEnum::TWPO) || IsSiteOf(site, SiteEnum::TWPOEN)) {
    c.SetIPNO("TW" + c.AppNO());
  } else if (IsSiteOf(site, SiteEnum::INNOJOY)) {
    if (!s.g_Common) com::Raise(com::kErrObjectNotSet, "FixIPNO");
    const com::DictionaryRef parts = s.g_Common->StringToDic(c.URL(), "&", "=");
    c.SetIPNO(parts->Item(com::Variant("dn")).ToString() + "&" + parts->Item(com::Variant("db")).ToString());
  } else if (IsSiteOf(site, SiteEnum::INPO)) {
    c.SetURL("");
  }
}

bool SaveIPToDic(CaseInfo& model, com::Dictionary& dic, int32_t lngSaveMode) {
  AdapterState& s = ThreadAdapterState();
  const bool queued = lngSaveMode != ireSkip && clsBllMain::HasWork(s.g_lngWorkType, wtGetOneIPAll);
  const StatusEnum status = queued ? StatusEnum::Waiting : StatusEnum::Finished;
  model.SetDownloadStatusID(std::to_string(static_cast<int32_t>(status)));
  model.SetIsDeleted("0");
  if (!SaveIP(model, lngSaveMode)) {
    s.g_ret = wtFailedGetList;
    return false;
  }
  if (runtime::CanLogDebug()) {
    runtime::Log(runtime::NowText() + "modCommon:SaveIPToDic:tmpP.save:" + model.ID() +
                 ", savetype:" + std::to_string(lngSaveMode));
  }
  if (lngSaveMode == ireSkip) return true;
  if (queued && !dic.Exists(com::Variant(model.ID()))) dic.Add(com::Variant(model.ID()), com::Variant(model.SiteID()));
  return true;
}

com::DictionaryRef GetSiteDic() {
  // One cache per thread, bound to the helper it was read from: a new Init
  // of the thread reads the sites of its own database.
  struct SiteCache {
    std::weak_ptr<korm::dal::clsDBHelper> helper;
    com::DictionaryRef dic;
  };
  thread_local SiteCache cache;
  AdapterState& s = ThreadAdapterState();
  if (!s.g_DefaultDBHelper) com::Raise(com::kErrObjectNotSet, "GetSiteDic");
  if (!cache.dic || cache.helper.lock() != s.g_DefaultDBHelper) {
    cache.dic = s.g_DefaultDBHelper->GetPersistentObjectDic("Site", "", "ID");
    cache.helper = s.g_DefaultDBHelper;
  }
  return cache.dic;
}

}  // namespace brivo::modCommon
