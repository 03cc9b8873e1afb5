#pragma once
// How many of a run's cases are at each state once it ended, and the
// closing words of a run that did not end well: they name the states the
// cases are at, so a run cut short with no case in error never says one is.

#include <map>
#include <string>

namespace brivo::host {

class CaseStates {
 public:
  // A case at DownloadStatusID statusID (empty: no state, as Waiting).
  void Add(const std::string& statusID);
  // A case this run could not start, whatever state an earlier run left.
  void AddNotStarted();
  // A case whose row another hand deleted while the run worked: not finished.
  void AddDeleted();
  // A case whose row the summary could not read (another session holds the
  // case table): not known finished, nor not started.
  void AddNotRead();
  bool AnyError() const;
  // "1 Error, 5 Paused, 2 Finished": the states there are, in the run's
  // language, Error first and Finished last.
  std::string Counts() const;
  // Empty for a run whose cases all finished; otherwise the closing words:
  // a case in error, or cases not all finished (or a run that stood
  // still), each with the counts.
  std::string Failure(bool stalled) const;

 private:
  std::map<std::string, int> counts_;
};

}  // namespace brivo::host
