#include "host/case_number_hold.h"

#include <stdexcept>

#include "host/database_lock.h"
#include "host/host_texts.h"
#include "platform/com/error.h"

namespace brivo::host {
namespace {

// Long enough for another host's check and insert, short of the
// statement time-out of a server session.
constexpr int kWaitSeconds = 20;

}  // namespace

CaseNumberHold::CaseNumberHold(DataSession& session, int site, const std::vector<HeldNumber>& numbers) {
  const korm::dal::DBHelperPtr helper = session.Bll().CaseInfoDB();
  database_ = helper ? helper->Database() : nullptr;
  if (!database_) return;
  if (database_->IsFileDatabase()) {
    open_.emplace(database_);
    began_ = database_->BeginTrans();
    return;
  }
  std::vector<std::string> keys;
  for (const HeldNumber& n : numbers)
    keys.push_back("number\n" + std::to_string(site) + "\n" + n.column + "\n" + n.key);
  ServerKeyLocks locks;
  try {
    locks = HoldServerKeys(*database_, keys, kWaitSeconds);
  } catch (const com::ComError& e) {
    const HeldNumber& first = numbers.front();
    throw std::runtime_error(HostText("Host_CannotHoldNumber", {HostText(first.words), first.number,
                                                                std::to_string(site), e.Description()}));
  }
  serverSession_ = std::move(locks.session);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != locks.busy) continue;
    throw std::runtime_error(HostText("Host_NumberBeingStored", {HostText(numbers[i].words), numbers[i].number,
                                                                 std::to_string(site), locks.where,
                                                                 std::to_string(kWaitSeconds)}));
  }
}

CaseNumberHold::~CaseNumberHold() {
  try {
    if (began_) database_->Rollback(began_);
  } catch (...) {  // the session is closed then, which ends the transaction anyway
  }
}

void CaseNumberHold::Commit() {
  if (began_) database_->Commit(began_);
}

}  // namespace brivo::host
