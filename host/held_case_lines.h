#pragma once
// The lines that name the cases a run left as they were because another
// database session holds their rows (a tool's SELECT ... FOR UPDATE in an
// open transaction): each case is named once, whichever write met its row
// first (its start, its hand-out, its worker's save, the pause of a stop)
// and however many met it, from whichever thread.

#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace brivo::host {

class HeldCaseLines {
 public:
  // Made on the main thread, whose language the words are in.
  explicit HeldCaseLines(std::ostream& out);

  // The words of each.
  enum class Met { kStart, kSave, kPause };
  // Names each of ids not named yet; from any thread.
  void Tell(const std::vector<std::string>& ids, Met met);

 private:
  std::ostream& out_;
  std::string notStarted_;
  std::string notSaved_;
  std::string notPaused_;
  std::mutex mutex_;
  std::set<std::string> told_;
};

using HeldCaseLinesRef = std::shared_ptr<HeldCaseLines>;

}  // namespace brivo::host
