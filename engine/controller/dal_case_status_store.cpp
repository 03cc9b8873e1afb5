#include "engine/controller/dal_case_status_store.h"

#include "dal/db_type.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/case_write_gate.h"
#include "engine/runtime/case_saving.h"
#include "engine/runtime/held_rows.h"
#include "engine/runtime/mod_common.h"

namespace brivo {
namespace {

class DalCaseStatusStore final : public CaseStatusStore {
 public:
  std::string GuidLiteral(const std::string& value) override {
    return Helper().getValueFor(com::Variant(value), korm::dal::DbTGuid);
  }

  void ExecuteSql(const std::string& sql) override {
    WriteHeldCases([&](const std::string& condition) {
      int32_t affected = 0;
      const std::string statement = condition.empty() ? sql : sql + " AND (" + condition + ")";
      if (!Helper().executeOtherSql(statement, affected))
        com::Raise(com::kObjectErrorBase, "BrivoServer.clsIPDownloadController", sql);
      return affected;
    });
  }

  std::vector<std::string> UpdateCases(const std::string& set, const std::string& where) override {
    std::vector<std::string> held;
    WriteHeldCases([&](const std::string& condition) {
      RowsWritten rows =
          UpdateCasesPastHeld(Helper(), set, condition.empty() ? where : where + " AND (" + condition + ")");
      held = std::move(rows.held);
      return rows.written + static_cast<int32_t>(held.size());
    });
    return held;
  }

  bool SaveStatus(const std::string& strIPID, const std::string& strStatus,
                  const std::optional<std::string>& errInfo) override {
    auto& state = ThreadAdapterState();
    try {
      if (!caseInfo_) {
        caseInfo_ = std::dynamic_pointer_cast<CaseInfo>(state.g_Bll->CaseInfoCM()->GenerateModel());
        if (!caseInfo_) com::Raise(com::kErrObjectNotSet, "BrivoServer.clsIPDownloadController");
      }
    } catch (const com::ComError&) {
      return false;
    }
    auto& c = *caseInfo_;
    // Primed values first, so the two changes after the emptying are the
    // only columns written: the row is not loaded first.
    c.SetID(strIPID);
    c.SetDownloadStatusID("0");
    c.SetErrInfo(" ");
    c.SetChangedFields(nullptr);
    c.SetDownloadStatusID(strStatus);
    if (errInfo) c.SetErrInfo(*errInfo);
    c.SetPersistent(true);
    return modCommon::SaveIP(c, 0);
  }

  bool CaseGone(const std::string& strIPID) override {
    try {
      const auto rs = Helper().executeQuerySql("SELECT COUNT(*) FROM CaseInfo WHERE ID = " + GuidLiteral(strIPID));
      if (!rs || rs->Eof()) return false;
      const com::Variant& count = rs->Fields().Item(0).Value();
      return !count.IsNull() && count.ToString() == "0";
    } catch (const com::ComError&) {  // a database that does not answer tells nothing
      return false;
    }
  }

  std::string MaxThreads(int32_t lngSite) override {
    const com::DictionaryRef sites = modCommon::GetSiteDic();
    const com::Variant* entry = sites ? sites->Find(com::Variant(std::to_string(lngSite))) : nullptr;
    if (entry == nullptr) com::Raise(com::kErrObjectNotSet, "BrivoServer.clsIPDownloadController");
    auto site = std::dynamic_pointer_cast<Site>(entry->ToObject());
    if (!site) com::Raise(com::kErrTypeMismatch, "BrivoServer.clsIPDownloadController");
    return site->MaxThreads();
  }

 private:
  // Runs write (which answers the rows it met) with the condition that lets
  // a row through only while the run holds its case; the statements end in
  // their WHERE clause.
  template <typename Write>
  static void WriteHeldCases(Write write) {
    // Left out, not failed: the controller then lets go of its queues and
    // workers as after a pause, and the run reports why itself.
    if (!CaseWritesAllowed()) return;
    const korm::dal::RelationalDatabaseRef database = Helper().Database();
    std::string condition = CaseRowCondition(database.get());
    for (bool heldAgain = false;; heldAgain = true) {
      const int32_t affected = write(condition);
      if (condition.empty() || affected != 0) return;
      // No row written: the run may have lost its cases (the check tells
      // the run), or taken them back on a new session.
      if (!CaseWritesAllowed() || heldAgain) return;
      std::string now = CaseRowCondition(database.get());
      if (now == condition) return;
      condition = std::move(now);
    }
  }

  static korm::dal::clsDBHelper& Helper() {
    const auto& helper = ThreadAdapterState().g_DefaultDBHelper;
    if (!helper) com::Raise(com::kErrObjectNotSet, "BrivoServer.clsIPDownloadController");
    return *helper;
  }

  std::shared_ptr<CaseInfo> caseInfo_;
};

}  // namespace

CaseStatusStoreRef MakeDalCaseStatusStore(const korm::CommonMainRef& common) {
  auto& state = ThreadAdapterState();
  if (!state.g_Common) state.g_Common = common;
  modCommon::InitDataAccess(state);
  return std::make_shared<DalCaseStatusStore>();
}

}  // namespace brivo
