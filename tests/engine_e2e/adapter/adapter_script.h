#pragma once
// What the scripted site adapter does, set by the test before the work
// starts and read by every adapter thread: the loopback server it fetches
// from, the errors its members raise per case, the saves that fail, and
// checkpoints that hold a case inside a member until the test lets it go.
// It also records the done bits each case ended with.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct CaseScript {
  // Work bit -> the description of an error its member raises (and traps).
  std::map<int32_t, std::string> raise;
  // Status reports the member of a bit sends before it goes on.
  std::map<int32_t, std::string> progress;
  // A path of the loopback site the member of a bit fetches first, so the
  // site sees when each member ran.
  std::map<int32_t, std::string> fetch;
  // Allocations of a thread that fail, once `after` more of them went
  // through.
  struct Shortage {
    std::size_t failing = 0;
    std::size_t after = 0;
  };
  // Work bit -> allocations of the adapter's thread that fail from the
  // member's first one on: the member runs out of memory, and so does what
  // follows it (the case's error path and end among it) while the count
  // lasts, until the case's work is over.
  std::map<int32_t, Shortage> outOfMemory;
  // Allocations of the worker's thread that fail once a work member is
  // through: the case's final report runs short there, or what follows it.
  Shortage workerOutOfMemory;
  // Saves of the case's database that fail with E_FAIL once the work
  // members are through.
  int saveFailures = 0;
  // Description of those failures.
  std::string saveError = "database engine failure";
};

class AdapterScript {
 public:
  static AdapterScript& Instance();
  // Forgets every case, checkpoint and record; baseUrl:
  // "http://127.0.0.1:port".
  void Reset(const std::string& baseUrl);
  std::string BaseUrl() const;

  void SetCase(const std::string& id, CaseScript script);
  CaseScript Case(const std::string& id) const;

  // Holds the case at the start of the member of bit until Release.
  void Hold(const std::string& id, int32_t bit);
  bool Arrived(const std::string& id, int32_t bit) const;
  void Release(const std::string& id, int32_t bit);
  // Lets every held case go, now and later (tear-down).
  void ReleaseAll();
  // Adapter side: waits while the test holds (id, bit).
  void Pass(const std::string& id, int32_t bit);

  // Adapter side: the done bits (g_ret) a case ended with, on which site
  // and adapter thread.
  void Finished(const std::string& id, int32_t ret, int32_t site, int32_t thread);
  // Done bits of every run of the case, in order.
  std::vector<int32_t> Runs(const std::string& id) const;
  std::size_t FinishedCount() const;
  // The adapter threads that ended cases of the site.
  std::set<int32_t> Threads(int32_t site) const;

 private:
  using Point = std::pair<std::string, int32_t>;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::string baseUrl_;
  std::map<std::string, CaseScript> cases_;
  std::set<Point> held_;
  std::set<Point> arrived_;
  bool releaseAll_ = false;
  std::map<std::string, std::vector<int32_t>> runs_;
  std::size_t finished_ = 0;
  std::map<int32_t, std::set<int32_t>> threads_;
};

}  // namespace e2e
