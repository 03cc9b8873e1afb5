#pragma once
// The holds a list run gives its walk (ListedCaseHolds): a listed number is
// stored through the number hold case add takes, and a listed case is held
// by the run's case locks as a download holds the cases it chose, on the
// host's thread, before the walk's first write of it. A case another live
// run holds is refused with download's words, and is neither written nor
// fetched.

#include <memory>
#include <string>
#include <vector>

#include "host/case_write_lock.h"
#include "platform/apartment/proxy.h"

namespace brivo::host {

class ListCaseHolds {
 public:
  // Made on the host's thread, whose apartment serves the walk; given to
  // the walk while this lives. lock outlives this.
  explicit ListCaseHolds(CaseWriteLock& lock);
  ~ListCaseHolds();
  ListCaseHolds(const ListCaseHolds&) = delete;
  ListCaseHolds& operator=(const ListCaseHolds&) = delete;

  // The refusals met, each once, in the order met; on the host's thread.
  std::vector<std::string> Refusals() const;

 private:
  class OnHostThread;
  std::shared_ptr<OnHostThread> holder_;
  apt::Proxy proxy_;
};

}  // namespace brivo::host
