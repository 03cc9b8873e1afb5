#pragma once
// The host object the download controller reports to: it shows each case's
// progress (a progress bar on a terminal, plain lines otherwise) and tells
// when every case of the run has reached a final state.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/controller/download_host.h"

namespace brivo::host {

// The progress bar line for a terminal of that many columns (the bar
// narrows, the status is cut in whole characters, the line never wraps).
std::string ProgressLine(std::size_t done, std::size_t total, const std::string& status, std::size_t columns);

// Case ID -> DownloadStatusID.
using CaseStatuses = std::map<std::string, std::string>;

class ProgressHost : public DownloadHost {
 public:
  // statusesOf reads the DownloadStatusID of the cases named, in one round
  // trip where it can (a case it does not give is not final); onAllDone
  // runs once, when the last case of the run is final.
  ProgressHost(std::ostream& out, bool terminal,
               std::function<CaseStatuses(const std::vector<std::string>&)> statusesOf,
               std::function<void()> onAllDone);
  std::string TypeName() const override { return "BrivoHost"; }

  void Expect(const std::string& id) { cases_.emplace(id, false); }
  // A case the run did not start after all: its stored state is not this
  // run's, and the run does not wait for it.
  void Drop(const std::string& id);
  // Cases the run will not start after all (it hands out no further case):
  // the run waits for them no more, and ends once every other case is final.
  void LeaveOut(const std::vector<std::string>& ids);
  // While held, progress lines wait; they are shown once let go.
  void Hold() { held_ = true; }
  void LetGo();
  // Runs once, on the first write that fails (nobody reads the output).
  void OnOutputLost(std::function<void()> onOutputLost) { onOutputLost_ = std::move(onOutputLost); }
  // Runs on each read of the cases' states that fails (the database went
  // away); such cases count as not final, and the first stall check that
  // meets a failed read is no stall.
  void OnReadFailed(std::function<void()> onReadFailed) { onReadFailed_ = std::move(onReadFailed); }
  void UpdateIP(const std::string& strIPID) override;
  void IPStausChanged(const std::string& strIPID, const std::string& strStatus) override;
  // A case whose state the engine could not write (reason: the database's
  // words): no worker has it any more, so it ends here, as it stands.
  void Unwritten(const std::string& id, const std::string& reason);
  // Those cases with their reasons, in the order told.
  const std::vector<std::pair<std::string, std::string>>& UnwrittenCases() const { return unwritten_; }
  // A case whose row is gone (deleted by another hand meanwhile): it ends
  // here, and the run waits for it no more.
  void Deleted(const std::string& id);
  // A case left as it was under way because another database session
  // holds its row: it ends here too.
  void Held(const std::string& id) { Deleted(id); }
  // Looks at every case's state again (after the start, or an interrupt).
  void CheckAll();
  bool AllDone() const { return done_ == cases_.size(); }
  // True when, since the last call, no report arrived, no case became final
  // and no unfinished case is being downloaded (states read again, all in
  // one read), and nothing has moved for at least the stall floor of real
  // time: the engine will not move on by itself. A look that could not be
  // taken is no move.
  bool Stalled();
  void SetStallFloor(std::chrono::steady_clock::duration floor) { stallFloor_ = floor; }
  // The unfinished cases, for telling the user.
  std::vector<std::string> Unfinished() const;
  // Whether the last look could not read the states because another
  // database session holds the case table (a lock, not a lost server).
  bool TableHeld() const { return tableHeld_; }

 private:
  enum class Look { kMoved, kUntold, kQuiet };
  Look LookAgain();
  // Reads the states of the cases named in one go and takes those that
  // became final; the states read, none when the read failed.
  CaseStatuses Take(const std::vector<std::string>& ids);
  void Show(const std::string& line);
  void NoteFailedWrite();
  // it is final now (line, when given, shows it); the end of the run once
  // every case is.
  void MarkFinal(std::map<std::string, bool>::iterator it, const std::string& line);
  // The end of the run, once every case is final.
  void EndIfAllDone();

  std::ostream& out_;
  bool terminal_;
  std::function<CaseStatuses(const std::vector<std::string>&)> statusesOf_;
  std::function<void()> onAllDone_;
  std::function<void()> onOutputLost_;
  std::function<void()> onReadFailed_;
  bool held_ = false;
  std::vector<std::string> heldLines_;
  bool outputLost_ = false;
  bool readFailed_ = false;    // in this stall check
  bool failedBefore_ = false;  // in the one before
  bool tableHeld_ = false;     // the last read met the table held
  std::map<std::string, bool> cases_;  // ID -> final
  std::vector<std::pair<std::string, std::string>> unwritten_;
  std::size_t done_ = 0;
  bool reported_ = false;
  bool barShown_ = false;
  std::size_t reports_ = 0;  // reports since the last Stalled
  std::chrono::steady_clock::duration stallFloor_ = std::chrono::seconds(2);
  std::chrono::steady_clock::time_point lastMove_;
  // The server waits of the process seen at the last look.
  uint64_t serverWaits_ = 0;
};

}  // namespace brivo::host
