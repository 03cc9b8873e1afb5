#pragma once
// The database side of the download controller: download states of cases
// and the sites' thread limits. The controller runs on the host's thread
// and uses its store only there.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivo {

class CaseStatusStore {
 public:
  virtual ~CaseStatusStore() = default;
  // The SQL literal, in the database's dialect, of a GUID text (case and user IDs).
  virtual std::string GuidLiteral(const std::string& value) = 0;
  // Runs one statement on case rows; raises on failure. The case write
  // gate (case_write_gate.h) may leave it out.
  virtual void ExecuteSql(const std::string& sql) = 0;
  // UPDATE CaseInfo SET set WHERE where, as ExecuteSql would; a row another
  // session's lock holds is waited for a moment only (held_rows.h), the
  // others written all the same. Answers the IDs of the rows so held, left
  // as they were.
  virtual std::vector<std::string> UpdateCases(const std::string& set, const std::string& where) {
    ExecuteSql("UPDATE CaseInfo SET " + set + " WHERE " + where);
    return {};
  }
  // Writes DownloadStatusID of one case, and its ErrInfo when one is given
  // ("" empties it), without loading the case first; false when the save
  // failed.
  virtual bool SaveStatus(const std::string& strIPID, const std::string& strStatus,
                          const std::optional<std::string>& errInfo) = 0;
  // MaxThreads of the site's record as stored; raises when the site has no record.
  virtual std::string MaxThreads(int32_t lngSite) = 0;
  // A case the controller leaves as it was because another session holds
  // its row: its start or hand-out (started false), or its worker's save
  // (started true), waited the one wait of held rows. Nothing more of it is
  // written or handed out.
  virtual void LeftHeld(const std::string& /*strIPID*/, bool /*started*/) {}
  // Whether the case's row is gone (deleted by another hand meanwhile);
  // false when the store cannot tell.
  virtual bool CaseGone(const std::string& /*strIPID*/) { return false; }
};

using CaseStatusStoreRef = std::shared_ptr<CaseStatusStore>;

}  // namespace brivo
