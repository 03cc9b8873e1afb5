#include "host/data_session.h"

#include <filesystem>
#include <stdexcept>

#include "bll/bll_state.h"
#include "bll/register_classes.h"
#include "engine/controller/thread_context.h"
#include "host/base_directory.h"
#include "host/host_texts.h"
#include "host/user_language.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"

namespace brivo::host {

DataSession::DataSession(const std::string& base, const std::string& userID) {
  RequireBaseDirectory(base);
  RegisterBllClasses();
  // The run's one language: the host's words and the engine's alike (a
  // --lang the base has no file of is refused before anything is bound).
  const std::string language = HostLanguageFor(base);
  try {
    common_ = controller::CreateThreadCommon(base, kAppName, base, userID, "");
    common_->g_CurrentLangCode = language;
    dal_ = std::make_shared<korm::dal::clsDalMain>();
    dal_->Init(common_, "KormDal.", "BrivoBll.", "VM");
    helper_ = dal_->GetDBHelper("Default");
    if (!helper_) throw std::runtime_error(HostText("Host_NoDefaultDatabase", {base}));
    bll_ = std::make_shared<clsBllMain>();
    bll_->Init(common_, dal_);
    // A file database keeps one session for the command's life instead of
    // one per statement (each new one parses the schema again).
    if (const auto database = helper_->Database(); database && database->IsFileDatabase()) held_.emplace(database);
  } catch (const com::ComError& e) {
    UnbindThreadBllState();
    if (e.Number() == db::kErrLockWait) throw;  // named where the command ends
    throw std::runtime_error(HostText("Host_CannotOpenDatabaseOf", {base, e.Description()}));
  }
}

DataSession::~DataSession() {
  held_.reset();
  UnbindThreadBllState();
}

void UnbindThreadBllState() { ThreadBllState() = BllState{}; }

bool DataSession::SiteExists(int site) const {
  return !helper_->GetFirstFieldValue("SELECT ID FROM Site WHERE ID = " + std::to_string(site)).empty();
}

std::shared_ptr<CaseInfo> FindCase(korm::dal::clsDBHelper& helper, const std::string& id) {
  const com::DictionaryRef rows = helper.GetPersistentObjectDic("CaseInfo", "ID = '" + id + "'", "ID");
  if (!rows || rows->Empty()) return nullptr;
  return std::dynamic_pointer_cast<CaseInfo>(rows->begin()->item.ToObject());
}

}  // namespace brivo::host
