// brivo download: hands cases to the download controller, shows their
// progress and prints a summary. The controller lives on the calling thread,
// made an apartment for the run, and is entered only there.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "dal/config/row_fields.h"
#include "bll/register_classes.h"
#include "dal/maps/class_map.h"
#include "engine/controller/ip_download_controller.h"
#include "engine/controller/register_classes.h"
#include "engine/files/case_folder.h"
#include "engine/files/download_settings.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/held_rows.h"
#include "host/base_directory.h"
#include "host/base_directory_lock.h"
#include "host/case_ids.h"
#include "host/case_start.h"
#include "host/case_status.h"
#include "host/command_list.h"
#include "host/data_session.h"
#include "host/case_write_lock.h"
#include "host/database_lock.h"
#include "host/download_run.h"
#include "host/error_line.h"
#include "host/held_case_lines.h"
#include "host/help_reference.h"
#include "host/held_table_words.h"
#include "host/host_texts.h"
#include "host/interrupt_watch.h"
#include "host/line_output.h"
#include "host/lock_keep_alive.h"
#include "host/options.h"
#include "host/own_cases.h"
#include "host/pause_point.h"
#include "host/progress_host.h"
#include "host/run_checks.h"
#include "host/run_log.h"
#include "host/run_stop.h"
#include "host/site_items.h"
#include "host/unwritten_states.h"
#include "host/user_language.h"
#include "host/work_items.h"
#include "platform/apartment/scoped_apartment.h"
#include "platform/apartment/thread_host.h"
#include "platform/apartment/timers.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "platform/db/recordset.h"

namespace brivo::host {
namespace {

using korm::dal::rowfields::Text;


constexpr char kUsage[] =
    "Usage: brivo download (ID... | --site N | --all) [--items LIST] [--lang CODE]\n"
    "                      [--proxy HOST:PORT] [--user ID] [--base DIR]\n"
    "Downloads the chosen cases through their sites' adapters: the case IDs given,\n"
    "the cases of site N, or every case not finished yet. --items chooses the work\n"
    "from basic, legal, family, citations, doc, front, picture (default: all of\n"
    "these) and xml (the coded XML of site 6, only when named); a choice that\n"
    "gives a case's site nothing to do is refused.\n"
    "Shows progress, pauses every case on Ctrl-C, SIGTERM or a closed terminal\n"
    "(SIGHUP; a second Ctrl-C or SIGTERM aborts), then prints each case's state,\n"
    "error text and files. A full disk starts no further case. Exits 1 when a case\n"
    "ends in error, is not started or is left unfinished, or the output cannot be\n"
    "written, 130 on Ctrl-C, 143 on SIGTERM, 129 on SIGHUP.\n"
    "--site and --all take the user's own cases (--user, default brivo). One\n"
    "download runs on a base directory at a time, and one on a SQLite file (one\n"
    "per user on a MariaDB or MySQL database, where a case that another live run\n"
    "holds is refused, naming that run).\n";

// A case whose site has no row, or no download thread, would wait forever.
// The sites are read in one statement, the cases told in their order.
void CheckSites(const std::vector<Selected>& cases) {
  std::set<int32_t> sites;
  for (const Selected& c : cases) sites.insert(c.site);
  if (sites.empty()) return;
  std::string list;
  for (const int32_t site : sites) list += (list.empty() ? "" : ", ") + std::to_string(site);
  std::map<std::string, std::string> threads;
  const auto rs = Helper().executeQuerySql("SELECT ID, MaxThreads FROM Site WHERE ID IN (" + list + ")");
  for (; rs && !rs->Eof(); rs->MoveNext()) threads[Text(*rs, "ID")] = Text(*rs, "MaxThreads");
  for (const Selected& c : cases) {
    const auto found = threads.find(std::to_string(c.site));
    if (found == threads.end() || found->second.empty())
      throw std::runtime_error(HostText("Host_CaseNoSiteNumbered", {c.id, std::to_string(c.site)}));
    if (com::Variant(found->second).ToDouble() < 1)
      throw std::runtime_error(HostText("Host_CaseSiteNoThreads", {c.id, std::to_string(c.site)}));
  }
}

struct Row {
  Selected c;
  std::string owner;
};

std::vector<Row> ReadCases(const std::string& where) {
  const auto rs = Helper().executeQuerySql("SELECT ID, SiteID, CreatedBy, DownloadStatusID FROM CaseInfo WHERE " +
                                           where + " ORDER BY CreatedOn, ID");
  std::vector<Row> rows;
  for (; rs && !rs->Eof(); rs->MoveNext()) {
    const std::string site = Text(*rs, "SiteID");
    Row row{{Text(*rs, "ID"), 0, Text(*rs, "DownloadStatusID")}, Text(*rs, "CreatedBy")};
    try {
      row.c.site = ParseInt("site", site);
    } catch (const UsageError&) {
      throw std::runtime_error(HostText("Host_CaseNoValidSite", {row.c.id, site}));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The cases of the selection, in the order they were added, each held for
// this run: a case another host holds (in its run's list or under way) is
// refused, naming that host; one whose host ended, or that no live run has
// taken, is this run's. IDs are checked to be braced GUIDs before they
// reach the statement. A site's cases and the unfinished ones are the
// user's own.
std::vector<Selected> SelectCases(const Options& options, const std::string& user, CaseWriteLock& locks) {
  std::string where;
  const std::vector<std::string> ids = CaseIDArguments(options.Positional());
  if (!ids.empty()) {
    for (const std::string& id : ids) where += (where.empty() ? "ID IN ('" : "', '") + id;
    where += "')";
  } else if (const auto site = options.Value("site")) {
    const int number = ParseInt("site", *site);
    if (Helper().GetFirstFieldValue("SELECT ID FROM Site WHERE ID = " + std::to_string(number)).empty())
      throw std::runtime_error(HostText("Host_NoSiteNumberedSee", {std::to_string(number)}));
    where = "SiteID = '" + std::to_string(number) + "' AND " + OwnCasesCondition(Helper(), user);
  } else {
    where = "(DownloadStatusID IS NULL OR DownloadStatusID <> '8') AND " + OwnCasesCondition(Helper(), user);
  }
  std::vector<Row> rows = ReadCases(where);
  {
    std::vector<Selected> read;
    for (const Row& row : rows) read.push_back(row.c);
    CheckSites(read);
  }
  for (const std::string& id : ids) {
    if (std::none_of(rows.begin(), rows.end(), [&](const Row& r) { return r.c.id == id; }))
      throw std::runtime_error(HostText("Host_NoCaseWithID", {id}));
  }
  std::vector<CaseToHold> hold;
  for (const Row& row : rows) hold.push_back({row.c.id, row.owner});
  if (const std::string refusal = locks.HoldCases(hold); !refusal.empty()) throw std::runtime_error(refusal);
  PausePoint("download-choosing");
  if (!rows.empty()) {
    // A case deleted between the reading and the hold is gone: a named one
    // is told, one of a site's or the unfinished cases is left out. A case
    // another user's run took and let go of meanwhile is no longer this
    // user's.
    const std::vector<Row> still = ReadCases(where);
    const auto gone = [&](const Row& r) {
      return std::none_of(still.begin(), still.end(), [&](const Row& s) { return s.c.id == r.c.id; });
    };
    if (!ids.empty()) {
      for (const Row& row : rows) {
        if (gone(row)) throw std::runtime_error(HostText("Host_CaseDeletedMeanwhile", {row.c.id}));
      }
    }
    std::erase_if(rows, gone);
  }
  std::vector<Selected> cases;
  for (Row& row : rows) cases.push_back(std::move(row.c));
  return cases;
}

}  // namespace

int RunDownload(const Args& args, std::ostream& out, std::ostream& err) {
  const Options options(args, {.valued = {"site", "items", "lang", "proxy", "user"}, .flags = {"all"},
                               .positional = true});
  if (options.Help()) {
    out << kUsage << LanguageHelp(LanguageChoices(options)) << HelpReference("download");
    return 0;
  }
  const int chosen = (options.Positional().empty() ? 0 : 1) + (options.Has("site") ? 1 : 0) +
                     (options.Has("all") ? 1 : 0);
  if (chosen != 1) throw UsageError(HostText("Host_ChooseCases"));
  const int32_t workType = options.Value("items") ? ParseWorkItems(*options.Value("items")) : AllWorkItems();
  const RunOptions run = ReadRunOptions(options);
  const std::string& proxyIP = run.proxyIP;
  const std::string& proxyPort = run.proxyPort;
  const std::string& base = run.base;
  const std::string& lang = run.lang;
  const std::string& user = run.user;

  const BaseDirectoryLock lock = LockBaseDirectory(base, "download");
  PausePoint("download-start");
  // Once cases start, up to the summary, a signal does not end the process
  // at once: the run stops at its next step, pauses what it started, and
  // still tells the states its cases are at. Made before the engine's end,
  // so that it outlives it.
  std::optional<InterruptWatch> runWatch;
  // Held until the summary is printed, after the engine's threads ended.
  std::optional<DatabaseLocks> databaseLocks;
  const RunLog runLog(base + "/LogFile");
  std::vector<Selected> cases;
  std::vector<std::string> notStarted;
  // Not started cases with the line naming why, where one does.
  std::map<std::string, std::string> notStartedFor;
  // Cases whose state could not be written: ID -> the line naming why.
  std::map<std::string, std::string> unwritten;
  std::string unwrittenLine;
  // Cases the run did not start once a write met a file system that takes
  // none (a full disk), and those words.
  std::vector<std::string> leftOut;
  std::string stopReason;
  // Cases not started because another database session holds their rows.
  std::vector<std::string> heldNotStarted;
  bool interrupted = false;
  bool outputLost = false;
  bool anyStalled = false;
  bool stillWorking = false;
  // Read after the engine's end, whose final pause checks the locks too.
  std::shared_ptr<const std::string> lockLost;
  {
    apt::ScopedApartment apartment;
    RegisterEngineClasses();
    auto controller = std::make_shared<clsIPDownloadController>();
    const bool terminal = &out == &std::cout && isatty(STDOUT_FILENO);
    auto host = MakeProgressHost(apartment.apartment(), out);
    // Ends the run and waits for the workers on every way out of this block.
    // Outlives the engine's threads, whose last saves it checks.
    std::optional<GuardedCaseWrites> guard;
    ControllerRun run(apartment.apartment(), controller, stillWorking);
    InitController(*controller, host, base, user, lang, proxyIP, proxyPort);
    // A case whose state cannot be written (a full disk) has no worker
    // left: it ends the wait for it instead of holding the run. Once the
    // disk took no write, the cases not handed out yet are not started:
    // the run ends with those under way.
    const std::weak_ptr<ProgressHost> weakHost = host;
    const auto heldLines = std::make_shared<HeldCaseLines>(out);
    TellRunStates(*controller,
                  {.unwritten =
                       [weakHost](const std::string& id, const std::string& reason) {
                         if (const auto h = weakHost.lock()) h->Unwritten(id, reason);
                       },
                   .noMoreStarts =
                       [weakHost, &leftOut, &stopReason](const std::string& reason,
                                                         const std::set<std::string>& handedOut) {
                         stopReason = reason;
                         const auto h = weakHost.lock();
                         if (!h) return;
                         std::vector<std::string> ids;
                         for (const std::string& id : h->Unfinished())
                           if (!handedOut.contains(id)) ids.push_back(id);
                         leftOut.insert(leftOut.end(), ids.begin(), ids.end());
                         h->LeaveOut(ids);
                       },
                   .deleted =
                       [weakHost](const std::string& id) {
                         if (const auto h = weakHost.lock()) h->Deleted(id);
                       },
                   // Named at once; one not started shows so, whatever its
                   // stored state, and the others go on.
                   .held =
                       [weakHost, heldLines, &heldNotStarted](const std::string& id, bool started) {
                         heldLines->Tell({id}, started ? HeldCaseLines::Met::kSave : HeldCaseLines::Met::kStart);
                         const auto h = weakHost.lock();
                         if (started) {
                           if (h) h->Held(id);
                           return;
                         }
                         heldNotStarted.push_back(id);
                         if (h) h->LeaveOut({id});
                       }});
    databaseLocks.emplace(LockEngineDatabases(user, "download", base));
    guard.emplace(*databaseLocks);
    lockLost = guard->Lock().Lost();
    // A state the database did not give may be a server that went away:
    // the locks wait for it, and a run that lost it stops.
    host->OnReadFailed([&lock = guard->Lock()] { lock.MayWrite(); });
    // From the take of the locks on: the choice of many cases on a slow
    // server may last longer than the server keeps an idle lock session.
    const LockKeepAlive keepAlive(guard->Lock());

    PausePoint("download-reading");
    try {
      // A case table another session holds so that it cannot be read (for
      // writing, or an ALTER TABLE waiting for it) is waited for the short
      // wait a held row has; every case then stays as it was.
      cases = SelectCases(options, user, guard->Lock());
    } catch (const com::ComError& e) {
      if (e.Number() != db::kErrLockWait) throw;
      throw std::runtime_error(HostText("Host_CaseTableHeldNotRead", {HeldTableWords(e)}));
    }
    if (cases.empty()) {
      out << HostText("Host_NoCasesToDownload") << "\n";
      return 0;
    }
    // Before any case is handed out: none may end without work to do.
    CheckItemsForSites(cases, workType);
    // A signal while the cases were chosen (where the process goes on after
    // it): none was started.
    if (InterruptWatch::Signalled()) {
      out << HostText("Host_InterruptedBeforeStart") << "\n";
      return InterruptWatch::ExitCode();
    }
    runWatch.emplace(EndWaitsOnSignal);
    // A site that cannot serve its cases now fails them with the reason.
    const std::vector<Selected> runnable = LeaveOutUnrunnable(cases);
    if (!runnable.empty()) {
      auto dic = com::Dictionary::Create();
      for (const Selected& c : runnable) {
        dic->Add(com::Variant(c.id), com::Variant(c.site));
        host->Expect(c.id);
      }

      RunStop stop(apartment.apartment(), *controller, *host, out, terminal, base, user, heldLines);
      guard->Lock().OnLost(stop.LockLostHandler());
      out << (runnable.size() == 1 ? HostText("Host_DownloadingOne")
                                   : HostText("Host_DownloadingMany", {std::to_string(runnable.size())}))
          << "\n"
          << std::flush;
      std::string startFailure;
      PausePoint("download-handing-out");
      if (!CaseStartsWritten(*controller, [&] { controller->StartDownload(dic, workType); }, &startFailure)) {
        for (const Selected& c : runnable) {
          host->Drop(c.id);
          notStarted.push_back(c.id);
        }
        if (!startFailure.empty()) unwrittenLine = ErrorLine(startFailure);
      }
      host->CheckAll();
      const bool stalled = !ServeUntilDone(apartment.apartment(), *host, stop.Stopped());
      stop.Finish();
      // A signal whose stop found the run stopped already (its server or
      // lock lost first) still is the user's stop.
      interrupted = stop.Interrupted() || InterruptWatch::Signalled();
      outputLost = stop.OutputLost();
      for (const auto& [id, reason] : host->UnwrittenCases()) {
        const std::string line =
            reason.empty() ? HostText("Host_CaseStateNotWritten", {id, base + "/LogFile"}) : ErrorLine(reason);
        unwritten.emplace(id, line);
        if (unwrittenLine.empty()) unwrittenLine = line;
      }
      if (!notStarted.empty()) {
        out << (terminal ? "\n" : "")
            << (unwrittenLine.empty()
                    ? HostText("Host_EngineDidNotStart", {JoinedIDs(notStarted), base + "/LogFile"})
                    : HostText("Host_CasesNotStartedFor", {JoinedIDs(notStarted), unwrittenLine}))
            << "\n";
        anyStalled = true;
      }
      if (!stopReason.empty()) {
        // The run's cause for every case it ended or did not start.
        const std::string stopLine = ErrorLine(stopReason);
        if (unwrittenLine.empty()) unwrittenLine = stopLine;
        std::erase_if(leftOut, [&](const std::string& id) {
          return std::find(notStarted.begin(), notStarted.end(), id) != notStarted.end();
        });
        // Told in the run's order.
        std::vector<std::string> ordered;
        for (const Selected& c : runnable) {
          if (std::find(leftOut.begin(), leftOut.end(), c.id) != leftOut.end()) ordered.push_back(c.id);
        }
        leftOut = std::move(ordered);
        if (!leftOut.empty()) {
          out << (terminal ? "\n" : "") << HostText("Host_NoFurtherCasesStarted", {JoinedIDs(leftOut), stopLine})
              << "\n";
          for (const std::string& id : leftOut) {
            notStarted.push_back(id);
            notStartedFor.emplace(id, stopLine);
          }
        }
      }
      for (const std::string& id : heldNotStarted) {
        if (std::find(notStarted.begin(), notStarted.end(), id) == notStarted.end()) notStarted.push_back(id);
      }
      if (stalled) {
        // A stall says what holds it: another session's lock on the case
        // table is neither an engine that did not start nor a lost server.
        out << (terminal ? "\n" : "")
            << (host->TableHeld()
                    ? HostText("Host_EngineHeldByTable", {JoinedIDs(host->Unfinished())})
                    : HostText("Host_EngineDidNotStart", {JoinedIDs(host->Unfinished()), base + "/LogFile"}))
            << "\n";
        anyStalled = true;
      }
    }
  }
  PausePoint("download-ended");
  if (stillWorking) {
    out << HostText("Host_StillWorking") << "\n";
  }
  if (lockLost && !lockLost->empty()) {
    // The cases may be another host's now: what they show is not this run's.
    // A run stopped by a signal still ends as the signal asked; the line
    // tells what became of the server or the lock meanwhile.
    out.flush();
    err << HostText("Host_CommandSays", {"download", *lockLost}) << "\n";
    return interrupted ? InterruptWatch::ExitCode() : 1;
  }
  // The cases a full disk kept from starting were queued and then paused
  // by the engine: they keep the state they had for a later run.
  if (!leftOut.empty()) {
    std::map<std::string, std::string> earlier;
    for (const Selected& c : cases) {
      if (std::find(leftOut.begin(), leftOut.end(), c.id) != leftOut.end()) earlier.emplace(c.id, c.state);
    }
    KeepStatesOfCasesNotStarted(base, user, earlier);
  }
  // Tried again now that the run's own files are gone: there may be room.
  const std::set<std::string> stillUnwritten = RecordUnwritten(base, user, unwritten);
  const std::string failure =
      PrintSummary(cases, base, user, runLog, out,
                   {.notStarted = notStarted, .notStartedFor = notStartedFor, .unwritten = unwritten,
                    .stillUnwritten = stillUnwritten})
          .Failure(anyStalled);
  // A signal ends the run as it asked, its terminal closed or not.
  if (interrupted) return InterruptWatch::ExitCode();
  if (outputLost) {
    err << HostText("Host_CommandSays", {"download", HostText("Host_OutputLostPaused")}) << "\n";
    return 1;
  }
  if (!OutputWritten(out)) {
    err << HostText("Host_CommandSays", {"download", HostText("Host_OutputLost")}) << "\n";
    return 1;
  }
  if (!failure.empty()) err << HostText("Host_CommandSays", {"download", failure}) << "\n";
  // The cause of cases that could not be written, for every one of them.
  if (!unwrittenLine.empty()) err << HostText("Host_CommandSays", {"download", unwrittenLine}) << "\n";
  return failure.empty() && unwrittenLine.empty() ? 0 : 1;
}

}  // namespace brivo::host
