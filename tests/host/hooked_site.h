#pragma once
// A site adapter for runs on a server database whose tests act at given
// moments of the run: when the adapter starts (before its first case),
// while a case is in the adapter, and after a case's final save. Each case
// finishes every item; its end, the final save included, is the engine's
// own. The class stands in for the site's real one while a HookedSite lives.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "tests/support/scoped_class.h"

namespace hosttest {

struct SiteMoments {
  std::function<void()> start;
  // The run's n-th case (from 1).
  std::function<void(int)> during;
  // Once the case's row was read, or its reading failed; before its final save.
  std::function<void(int)> loaded;
  std::function<void(int)> after;
};

class HookedSite {
 public:
  explicit HookedSite(int32_t site);
  ~HookedSite();
  HookedSite(const HookedSite&) = delete;
  HookedSite& operator=(const HookedSite&) = delete;

  // Set before a run, not while one goes on.
  void At(SiteMoments moments);
  // How many cases the adapter took since the last Reset, and how often
  // it took each (by ID).
  int Started() const;
  std::map<std::string, int> Fetched() const;
  void Reset();

 private:
  std::optional<testsupport::ScopedClass> class_;
};

}  // namespace hosttest
