#pragma once
// What the commands that download share: the cases of a run, the engine's
// default database on the host's thread, the wait for every case of a run
// with its stall check, the end of the engine's work and threads, and the
// summary of a run.

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "dal/helper/db_helper.h"
#include "engine/controller/ip_download_controller.h"
#include "host/case_states.h"
#include "host/options.h"
#include "host/progress_host.h"
#include "host/run_log.h"
#include "platform/apartment/apartment.h"

namespace brivo::host {

struct Selected {
  std::string id;
  int32_t site = 0;
  // DownloadStatusID as the run found it (empty for none).
  std::string state;
};

// The default database helper of the engine on the calling thread.
korm::dal::clsDBHelper& Helper();

// Registers the classes the engine creates (business objects, controller,
// site adapters) and starts the calling thread's engine state afresh.
void RegisterEngineClasses();

// The languages --lang takes, for a command's help: base's, else the built-in ones.
std::string LanguageChoices(const Options& options);
// The help's lines on --lang with those choices.
std::string LanguageHelp(const std::string& choices);

// The progress host of a run: a progress bar when out is the terminal; the
// apartment's loop ends when every case is final.
std::shared_ptr<ProgressHost> MakeProgressHost(apt::Apartment& apartment, std::ostream& out);

// Starts the controller for the base directory; without lang it takes the
// user's language of the configuration. Returns the language in force.
std::string InitController(clsIPDownloadController& controller, const std::shared_ptr<ProgressHost>& host,
                           const std::string& base, const std::string& user, const std::string& lang,
                           const std::string& proxyIP, const std::string& proxyPort);

// The case IDs separated by blanks, for telling the user.
std::string JoinedIDs(const std::vector<std::string>& ids);

// The DownloadStatusID of each case named that is there and that the run
// still holds, in one round trip for up to a few hundred cases. A case
// table another session holds raises db::kErrLockWait after a short wait.
CaseStatuses ReadCaseStatuses(const std::vector<std::string>& ids);

// What a run knows of its cases beyond their stored states.
struct RunOutcome {
  // Cases the run did not start: they show as not started, whatever their
  // stored state; notStartedFor gives the line naming why, where one does.
  std::vector<std::string> notStarted;
  std::map<std::string, std::string> notStartedFor;
  // Cases whose state the engine could not write (ID -> the line naming
  // why): they show in error with that line, whatever their stored state;
  // those of stillUnwritten could not be stored so at the end either.
  std::map<std::string, std::string> unwritten;
  std::set<std::string> stillUnwritten;
};

// Prints one block per case, read afresh once the engine's threads have
// ended, and returns how many are at each state. A case in error without a
// text shows the lines of runLog that name it; a paused case shows no
// error text; a case whose row is gone shows as deleted meanwhile, in one
// line, and counts as not finished. A run without cases prints nothing.
CaseStates PrintSummary(const std::vector<Selected>& cases, const std::string& base, const std::string& user,
                        const RunLog& runLog, std::ostream& out, const RunOutcome& outcome = {});

// What download and list read alike from their command line: the proxy,
// the base directory (checked), the language (resolved; the host's words
// speak it too) and the user.
struct RunOptions {
  std::string proxyIP;
  std::string proxyPort;
  std::string base;
  std::string lang;
  std::string user;
};
RunOptions ReadRunOptions(const Options& options);

// "HOST:PORT" into its two parts, by the parser the requests use; a usage
// error otherwise.
void SplitProxy(const std::string& proxy, std::string& ip, std::string& port);

// Serves the engine on the host's thread until every case host expects is
// final; false when the engine stalled (nothing moved for a while). Returns
// at once when interrupted is set.
bool ServeUntilDone(apt::Apartment& apartment, ProgressHost& host, const bool& interrupted);

// Ends the engine's work and its threads, also when the run fails.
class ControllerRun {
 public:
  // stillWorking is set when engine threads outlive the wait for them.
  ControllerRun(apt::Apartment& apartment, std::shared_ptr<clsIPDownloadController> controller, bool& stillWorking)
      : apartment_(apartment), controller_(std::move(controller)), stillWorking_(stillWorking) {}
  ~ControllerRun();
  ControllerRun(const ControllerRun&) = delete;
  ControllerRun& operator=(const ControllerRun&) = delete;

 private:
  apt::Apartment& apartment_;
  std::shared_ptr<clsIPDownloadController> controller_;
  bool& stillWorking_;
};

}  // namespace brivo::host
