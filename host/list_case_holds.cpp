/*
 * Installs two hold functions for the walk of a list run and takes them away again on destruction.
 * The number hold is made directly on the database the walk passes in, while the case hold goes
 * through a proxy to an object that uses the run's lock and gathers the refusals.
 */
#include "host/list_case_holds.h"

#include <algorithm>
#include <utility>

#include "engine/runtime/listed_case_holds.h"
#include "host/case_number_hold.h"

namespace brivo::host {

class ListCaseHolds::OnHostThread : public com::Object {
 public:
  explicit OnHostThread(CaseWriteLock& lock) : lock_(lock) {}
  std::string TypeName() const override { return "BrivoListCaseHolds"; }

  std::string Hold(const std::string& id, const std::string& owner) {
    std::string refusal = lock_.HoldCases({{id, owner}});
    // A linear search keeps the refusals in the order met and drops a repeated text.
    if (!refusal.empty() && std::find(refusals.begin(), refusals.end(), refusal) == refusals.end())
      refusals.push_back(refusal);
    return refusal;
  }

  std::vector<std::string> refusals;

 private:
  CaseWriteLock& lock_;
};

ListCaseHolds::ListCaseHolds(CaseWriteLock& lock)
    : holder_(std::make_shared<OnHostThread>(lock)), proxy_(apt::Proxy::Of(holder_)) {
  // Read once and copied into the function, so all numbers of the walk are held with the same
  // texts.
  const NumberHoldTexts texts = NumberHoldTexts::Current();
  const apt::Proxy proxy = proxy_;
  SetListedCaseHolds(
      {.number =
           [texts](const korm::dal::RelationalDatabaseRef& database, int32_t site, int32_t type,
                   const std::string& number) -> std::unique_ptr<NumberHold> {
             return std::make_unique<CaseNumberHold>(database, site,
                                                     std::vector{NumberToHold(site, type, number, texts)}, texts);
           },
       .caseHold =
           [proxy](const std::string& id, const std::string& owner) {
             // Capturing by reference works because Call has to deliver the result of Hold before
             // it returns.
             return proxy.Call<OnHostThread>([&](OnHostThread& h) { return h.Hold(id, owner); });
           }});
}

ListCaseHolds::~ListCaseHolds() { SetListedCaseHolds({}); }

std::vector<std::string> ListCaseHolds::Refusals() const { return holder_->refusals; }

}  // namespace brivo::host
