/*
 * Tallies a run's cases in one map from state to count and turns the tally into text. The keys are
 * the stored state numbers as text, plus three words for cases counted apart from their stored
 * state, which no number can equal. The Add calls fill the map first; Failure then looks for
 * errors, sums the counts and quotes the list that Counts builds through StateText.
 */
#include "host/case_states.h"

#include <algorithm>
#include <vector>

#include "bll/enums.h"
#include "host/case_status.h"
#include "host/host_texts.h"

namespace brivo::host {
namespace {

std::string Id(StatusEnum status) { return std::to_string(ToInt(status)); }

// Beside the stored states, which are numbers.
constexpr const char* kNotStarted = "not started";
constexpr const char* kDeleted = "deleted";
constexpr const char* kNotRead = "not read";

std::string StateText(const std::string& id) {
  if (id == kNotStarted) return HostText("Host_StateNotStarted");
  if (id == kDeleted) return HostText("Host_StateDeleted");
  if (id == kNotRead) return HostText("Host_StateNotRead");
  return StatusText(id);
}

}  // namespace

void CaseStates::Add(const std::string& statusID) { ++counts_[statusID.empty() ? Id(StatusEnum::Waiting) : statusID]; }

void CaseStates::AddNotStarted() { ++counts_[kNotStarted]; }

void CaseStates::AddDeleted() { ++counts_[kDeleted]; }

void CaseStates::AddNotRead() { ++counts_[kNotRead]; }

// A key appears only when a case is added, so its presence alone means at least one case.
bool CaseStates::AnyError() const { return counts_.count(Id(StatusEnum::Error)) != 0; }

std::string CaseStates::Counts() const {
  std::vector<std::string> order = {Id(StatusEnum::Error), kNotStarted, kNotRead, kDeleted, Id(StatusEnum::paused),
                                    Id(StatusEnum::Downloading), Id(StatusEnum::Waiting)};
  // A state outside the fixed order is still told, just before Finished, in the map's key order.
  for (const auto& [id, count] : counts_) {
    if (id != Id(StatusEnum::Finished) && std::find(order.begin(), order.end(), id) == order.end()) order.push_back(id);
  }
  order.push_back(Id(StatusEnum::Finished));
  std::string text;
  for (const std::string& id : order) {
    const auto it = counts_.find(id);
    if (it == counts_.end()) continue;
    if (!text.empty()) text += HostText("Host_StateCountJoin");
    text += HostText("Host_StateCount", {std::to_string(it->second), StateText(id)});
  }
  return text;
}

std::string CaseStates::Failure(bool stalled) const {
  if (AnyError()) return HostText("Host_CaseEndedInError") + HostText("Host_StateCounts", {Counts()});
  // A run that was not interrupted leaves a case unfinished only when its
  // work was cut short (the engine stood still, its server went away).
  const auto finished = counts_.find(Id(StatusEnum::Finished));
  const int all = [&] {
    int n = 0;
    for (const auto& [id, count] : counts_) n += count;
    return n;
  }();
  // With 2 Finished and 1 Paused, 2 != 3 gives the closing words; with no cases 0 != 0 is false,
  // so only stalled does.
  if (stalled || (finished == counts_.end() ? 0 : finished->second) != all)
    return HostText("Host_CasesNotAllFinished", {Counts()});
  return {};
}

}  // namespace brivo::host
