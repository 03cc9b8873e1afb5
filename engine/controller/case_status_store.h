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
  // Pauses the case rows where selects, as ExecuteSql would; a row another
  // session's lock holds is waited for a moment only, and the others are
  // paused all the same. Answers the IDs of the rows so held.
  virtual std::vector<std::string> PauseCases(const std::string& where) {
    ExecuteSql("UPDATE CaseInfo SET DownloadStatusID = 1 WHERE " + where);
    return {};
  }
  // Writes DownloadStatusID of one case, and its ErrInfo when one is given
  // ("" empties it), without loading the case first; false when the save
  // failed.
  virtual bool SaveStatus(const std::string& strIPID, const std::string& strStatus,
                          const std::optional<std::string>& errInfo) = 0;
  // MaxThreads of the site's record as stored; raises when the site has no record.
  virtual std::string MaxThreads(int32_t lngSite) = 0;
  // Whether the case's row is gone (deleted by another hand meanwhile);
  // false when the store cannot tell.
  virtual bool CaseGone(const std::string& /*strIPID*/) { return false; }
};

using CaseStatusStoreRef = std::shared_ptr<CaseStatusStore>;

}  // namespace brivo
