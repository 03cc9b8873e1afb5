/*
 * Shared meeting point of the test's thread and the adapter threads, with one mutex over all of
 * its state. The test sets scripts and holds, adapters read them and stop in Pass, and Finished
 * collects the results the test asks for later.
 */
#include "tests/engine_e2e/adapter/adapter_script.h"

namespace e2e {

AdapterScript& AdapterScript::Instance() {
  static AdapterScript script;
  return script;
}

// Call it only when no case waits in Pass: the holds are cleared without waking anyone.
void AdapterScript::Reset(const std::string& baseUrl) {
  std::lock_guard lock(mutex_);
  baseUrl_ = baseUrl;
  cases_.clear();
  held_.clear();
  arrived_.clear();
  releaseAll_ = false;
  runs_.clear();
  threads_.clear();
  finished_ = 0;
}

std::string AdapterScript::BaseUrl() const {
  std::lock_guard lock(mutex_);
  return baseUrl_;
}

void AdapterScript::SetCase(const std::string& id, CaseScript script) {
  std::lock_guard lock(mutex_);
  cases_[id] = std::move(script);
}

// Returns a copy, so the caller can use it without the lock. A case without a script gets an empty
// one, which injects nothing.
CaseScript AdapterScript::Case(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto it = cases_.find(id);
  return it == cases_.end() ? CaseScript{} : it->second;
}

void AdapterScript::Hold(const std::string& id, int32_t bit) {
  std::lock_guard lock(mutex_);
  held_.insert({id, bit});
}

bool AdapterScript::Arrived(const std::string& id, int32_t bit) const {
  std::lock_guard lock(mutex_);
  return arrived_.count({id, bit}) != 0;
}

void AdapterScript::Release(const std::string& id, int32_t bit) {
  {
    std::lock_guard lock(mutex_);
    held_.erase({id, bit});
  }
  // All waiters share one condition variable, so all are woken and each checks its own point
  // again.
  released_.notify_all();
}

void AdapterScript::ReleaseAll() {
  {
    std::lock_guard lock(mutex_);
    // Stays set until Reset, so a point held after this no longer stops a case.
    releaseAll_ = true;
    held_.clear();
  }
  released_.notify_all();
}

void AdapterScript::Pass(const std::string& id, int32_t bit) {
  std::unique_lock lock(mutex_);
  const Point point{id, bit};
  if (held_.count(point) == 0) return;
  // Only held points are recorded, and the mark outlives the release: Arrived stays false for a
  // point that was never held.
  arrived_.insert(point);
  released_.wait(lock, [&] { return releaseAll_ || held_.count(point) == 0; });
}

void AdapterScript::Finished(const std::string& id, int32_t ret, int32_t site, int32_t thread) {
  std::lock_guard lock(mutex_);
  runs_[id].push_back(ret);
  threads_[site].insert(thread);
  ++finished_;
}

std::set<int32_t> AdapterScript::Threads(int32_t site) const {
  std::lock_guard lock(mutex_);
  const auto it = threads_.find(site);
  return it == threads_.end() ? std::set<int32_t>{} : it->second;
}

std::vector<int32_t> AdapterScript::Runs(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto it = runs_.find(id);
  return it == runs_.end() ? std::vector<int32_t>{} : it->second;
}

std::size_t AdapterScript::FinishedCount() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

}  // namespace e2e
