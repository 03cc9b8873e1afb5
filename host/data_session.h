#pragma once
// The data access of one command on the calling thread: the context object
// of the base directory, the persistence framework and the business rules,
// set up the way the engine sets up its own threads.

#include <memory>
#include <optional>
#include <string>

#include "bll/bll_main.h"
#include "common/common_main.h"
#include "dal/dal_main.h"
#include "dal/session_hold.h"
#include "host/base_directory_check.h"

namespace brivo::host {

class DataSession {
 public:
  // Throws std::runtime_error when the base directory has no configuration.
  DataSession(const std::string& base, const std::string& userID);
  // Unbinds the thread, so a later command may open another base directory.
  ~DataSession();
  DataSession(const DataSession&) = delete;
  DataSession& operator=(const DataSession&) = delete;

  korm::clsCommonMain& Common() const { return *common_; }
  korm::dal::clsDalMain& Dal() const { return *dal_; }
  clsBllMain& Bll() const { return *bll_; }
  korm::dal::clsDBHelper& Default() const { return *helper_; }

  // True when a Site row of that number exists.
  bool SiteExists(int site) const;

 private:
  korm::CommonMainRef common_;
  std::shared_ptr<korm::dal::clsDalMain> dal_;
  std::shared_ptr<clsBllMain> bll_;
  korm::dal::DBHelperPtr helper_;
  // A file database's session, held for the command's life.
  std::optional<korm::dal::SessionHold> held_;
};

// The case of that ID (a braced GUID, as the caller checked), loaded
// through helper, the case database's; null when there is none.
std::shared_ptr<CaseInfo> FindCase(korm::dal::clsDBHelper& helper, const std::string& id);

// Drops what the business rules keep bound to the calling thread (its data
// access among it), so the thread's data-access state ends with its users.
void UnbindThreadBllState();

}  // namespace brivo::host
