// brivo list: the host's list mode. The result page is shown in the
// command line's browser (a saved file, or a page fetched over HTTP), the
// site's adapter walks it for a stored query and reports the cases it
// collected to the real controller, which downloads them; with --auto-next
// the adapter's click on the next-page control loads the next page and the
// walk goes on there. Progress and summary are those of brivo download.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "adapters/frame/list_held_table.h"
#include "adapters/frame/site_server_base.h"
#include "bll/enums.h"
#include "common/clock.h"
#include "dal/sql_literal.h"
#include "engine/browser/web_browser_main.h"
#include "engine/controller/server_prog_id.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/timeout_setting.h"
#include "host/address_check.h"
#include "host/base_directory.h"
#include "host/base_directory_lock.h"
#include "host/case_address.h"
#include "host/case_start.h"
#include "host/command_list.h"
#include "host/data_session.h"
#include "host/case_write_lock.h"
#include "host/database_lock.h"
#include "host/download_run.h"
#include "host/held_case_lines.h"
#include "host/help_reference.h"
#include "host/host_texts.h"
#include "host/interrupt_watch.h"
#include "host/list_case_holds.h"
#include "host/line_output.h"
#include "host/lock_keep_alive.h"
#include "host/list_browser.h"
#include "host/options.h"
#include "host/pause_point.h"
#include "host/run_stop.h"
#include "host/saved_page.h"
#include "host/shell_word.h"
#include "host/site_record.h"
#include "host/typed_text.h"
#include "host/work_items.h"
#include "platform/apartment/scoped_apartment.h"
#include "platform/apartment/thread_host.h"
#include "platform/http/transfer_control.h"

namespace brivo::host {
namespace {

constexpr char kUsage[] =
    "Usage: brivo list --site N --query NAME (--page FILE [--page-url URL] | --url URL)\n"
    "                  [--auto-next] [--items LIST] [--lang CODE] [--proxy HOST:PORT]\n"
    "                  [--user ID] [--base DIR]\n"
    "Walks a site's result page with the site's adapter: every listed case is stored\n"
    "and linked to the stored query NAME (made when missing), and the cases to\n"
    "download are downloaded as brivo download does. The page is a saved file or a\n"
    "URL fetched over HTTP. A saved page has lost its address: its links are read\n"
    "as the page's at --page-url, the address it was saved from (default: the site's\n"
    "Site.URL, see brivo site show N). --auto-next follows the page's next-page\n"
    "control and walks the following pages too; a next page that does not load,\n"
    "lists no case (no result page), leads back to a page walked, or lies past\n"
    "the page bound (setting ListPageBound: pages read, the first one too) stops\n"
    "the walk, naming it, and list exits 1. Sites whose result lists only the\n"
    "desktop host walks (pages in frames, a result grid) are refused. --items chooses the work for the cases (see\n"
    "brivo download; default: all). Ctrl-C, SIGTERM, a closed terminal (SIGHUP) or\n"
    "a closed output pause every case as in brivo download, with the same exit\n"
    "codes.\n";

// The stored case list of the host, whose fields and layout a list query
// takes, and the top of the query tree, below which a list query is a root.
constexpr char kCaseListQueryID[] = "{00000000-0500-0000-0000-000000000001}";
constexpr char kQueryTreeTop[] = "{00000000-1000-0000-0000-000000000000}";
constexpr auto kWalkPoll = std::chrono::milliseconds(20);

// The stored list query of that name at the top of the query tree; made
// when missing (made then true), as a copy of the case list's fields and
// layout.
std::string EnsureQuery(const std::string& name, bool& made) {
  korm::dal::clsDBHelper& helper = Helper();
  const std::string quoted = "'" + korm::dal::clsDBHelper::SafeString(name) + "'";
  std::string id = helper.GetFirstFieldValue("SELECT ID FROM Query WHERE Name = " + quoted + " AND ParentID = '" +
                                             kQueryTreeTop + "'");
  made = id.empty();
  if (!id.empty()) return id;
  if (helper.GetFirstFieldValue(std::string("SELECT ID FROM Query WHERE ID = '") + kCaseListQueryID + "'").empty())
    throw std::runtime_error(HostText("Host_NoStoredCaseList"));
  const auto& common = ThreadAdapterState().g_Common;
  id = common->GetGUID();
  if (!helper.executeOtherSql("INSERT INTO Query (ID, ParentID, OrderNum, Name, FromName, QueryType, SearchOnClick, "
                              "RecordsPerPage, LayoutXml, OrderByXml, CFlags) SELECT '" +
                              id + "', '" + kQueryTreeTop + "', 2, " + quoted +
                              ", FromName, QueryType, SearchOnClick, RecordsPerPage, LayoutXml, OrderByXml, CFlags "
                              "FROM Query WHERE ID = '" + kCaseListQueryID + "'")) {
    throw std::runtime_error(HostText("Host_QueryNotStored", {name}));
  }
  return id;
}

// A query this run made goes again when the run linked no case to it: a
// page whose cases were all stored already leaves no empty query behind.
class MadeQuery {
 public:
  MadeQuery(std::string id, bool made) : id_(std::move(id)), made_(made) {}
  ~MadeQuery() {
    if (!made_) return;
    try {
      const std::string id = korm::dal::QuoteSqlText(id_);
      Helper().executeOtherSql("DELETE FROM Query WHERE ID = " + id +
                               " AND NOT EXISTS (SELECT 1 FROM Query_CaseInfo WHERE QueryID = " + id + ")");
    } catch (const std::exception&) {  // the query stays, as an empty one did
    }
  }
  MadeQuery(const MadeQuery&) = delete;
  MadeQuery& operator=(const MadeQuery&) = delete;
  const std::string& id() const { return id_; }
  // Kept, as an empty one stays.
  void Keep() { made_ = false; }

 private:
  std::string id_;
  bool made_;
};

// The download of the stored cases a page listed, as the user types it.
std::string DownloadCommand(const std::vector<std::string>& ids, const Options& options) {
  std::string command = "brivo download";
  for (const std::string& id : ids) command += " " + ShellWord(id);
  for (const char* option : {"base", "user"}) {
    if (const auto value = options.Value(option)) command += std::string(" --") + option + " " + ShellWord(*value);
  }
  return command;
}

// What the site's adapter reports to in list mode: the reports go on to the
// controller, and the cases they carry join the run.
class ListRelay : public clsReportTarget {
 public:
  ListRelay(std::shared_ptr<clsIPDownloadController> controller, std::shared_ptr<ProgressHost> host)
      : controller_(std::move(controller)), host_(std::move(host)) {}
  std::string TypeName() const override { return "BrivoListHost"; }

  void Report(int32_t lngSite, const std::string& strIPDicOrIPID, int32_t lngRet, int32_t& lngWorkType,
              const std::string& strStatus) override {
    std::vector<std::string> listed;
    if ((lngWorkType & wtGetIPList) != 0 && !strIPDicOrIPID.empty()) {
      std::size_t start = 0;
      for (;;) {
        const std::size_t end = strIPDicOrIPID.find(';', start);
        const std::string id = strIPDicOrIPID.substr(start, end == std::string::npos ? end : end - start);
        if (!id.empty()) {
          collected.push_back({id, lngSite, {}});
          host_->Expect(id);
          listed.push_back(id);
        }
        if (end == std::string::npos) break;
        start = end + 1;
      }
    }
    if (!CaseStartsWritten(*controller_, [&] {
          controller_->Report(lngSite, thread, strIPDicOrIPID, lngRet, lngWorkType, strStatus);
        })) {
      for (const std::string& id : listed) {
        host_->Drop(id);
        notStarted.push_back(id);
      }
    }
  }

  int32_t thread = 0;  // the adapter's thread
  std::vector<Selected> collected;
  // Listed cases whose start could not be written.
  std::vector<std::string> notStarted;

 private:
  std::shared_ptr<clsIPDownloadController> controller_;
  std::shared_ptr<ProgressHost> host_;
};

// Why a walk stopped before it ran out of pages, at which page.
struct WalkStop {
  enum Why { kNone, kNotLoaded, kNotResult, kRepeated, kBound, kTableHeld };
  Why why = kNone;
  int32_t page = 0;
  // The site (kNotResult), the page walked before (kRepeated) or the bound (kBound).
  int32_t detail = 0;

  // heldTable: the table held (kTableHeld) when another than the case table.
  std::string Text(const std::string& heldTable) const {
    const std::string at = std::to_string(page);
    switch (why) {
      case kNotLoaded: return HostText("Host_ListWalkStopped", {at});
      case kNotResult: return HostText("Host_ListWalkNotResult", {at, std::to_string(detail)});
      case kRepeated: return HostText("Host_ListWalkRepeated", {at, std::to_string(detail)});
      case kBound: return HostText("Host_ListWalkBound", {at, std::to_string(detail)});
      case kTableHeld:
        return HostText("Host_CaseTableHeldNotListed",
                        {at, heldTable.empty() ? HostText("Host_HoldsCaseTable") : HostText("Host_HoldsTable", {heldTable})});
      case kNone: break;
    }
    return {};
  }
};

// Serves the host's thread (the browser, the relay, the controller, a stop)
// until the adapter has finished one more DoWork.
void WaitForWalk(apt::Apartment& apartment, const apt::Proxy& adapter, int32_t runsBefore) {
  for (;;) {
    apartment.RunOnce();
    const int32_t runs =
        adapter.Call<adapters::SiteServerBase>([](adapters::SiteServerBase& a) { return a.DoWorkCount(); });
    if (runs > runsBefore) return;
    korm::CurrentClock().Sleep(kWalkPoll);
  }
}

// The address of --url or --page-url, checked as every address a user
// gives (a --url without a scheme is no file to read either).
void CheckPageAddress(const std::string& option, const std::string& address) {
  CheckTypedAddress(
      "--" + option, address, [&] { return HostText("Host_NumberNotUtf8", {option}); },
      [&] { return HostText("Host_OptionNeedsHttp", {option, address}); });
}

}  // namespace

int RunList(const Args& args, std::ostream& out, std::ostream& err) {
  const Options options(args, {.valued = {"site", "query", "page", "page-url", "url", "items", "lang", "proxy", "user"},
                               .flags = {"auto-next"}});
  if (options.Help()) {
    out << kUsage << LanguageHelp(LanguageChoices(options)) << HelpReference("list");
    return 0;
  }
  if (!options.Value("site")) throw UsageError(HostText("Host_OptionRequired", {"site"}));
  const auto queryName = options.Value("query");
  CheckQueryName(queryName);
  if (options.Has("page") == options.Has("url")) throw UsageError(HostText("Host_GiveResultPage"));
  if (options.Has("page-url") && !options.Has("page")) throw UsageError(HostText("Host_PageUrlGoesWithPage"));
  for (const char* option : {"page-url", "url"}) {
    if (const auto address = options.Value(option)) CheckPageAddress(option, *address);
  }
  const int32_t site = ParseInt("site", *options.Value("site"));
  const int32_t items = options.Value("items") ? ParseWorkItems(*options.Value("items")) : AllWorkItems();
  const int32_t workType = wtGetIPList | (options.Has("auto-next") ? wtAutoNextIPList : 0) | items;
  const RunOptions run = ReadRunOptions(options);
  const std::string& proxyIP = run.proxyIP;
  const std::string& proxyPort = run.proxyPort;
  const std::string& base = run.base;
  const std::string& lang = run.lang;
  const std::string& user = run.user;

  std::string siteUrl;
  std::string timeoutSetting;
  std::string pageUrlNote;  // the address a saved page's links were read against
  {
    DataSession session(base, user);
    const auto record = LoadSite(session, site);
    siteUrl = record->URL();
    timeoutSetting = record->TimeoutSetting();
  }
  if (const std::string why = WhyListNotWalked(site); !why.empty())
    throw std::runtime_error(HostText("Host_ListCannotWalk", {why}));
  const std::string progId = modCommon::GetServerProgID(site);
  // Taken before the first page is fetched: a run of another process on the
  // base is named as such, not hidden behind what the page's fetch met.
  const BaseDirectoryLock lock = LockBaseDirectory(base, "list");
  auto browser = std::make_shared<PageBrowser>(proxyIP.empty() ? "" : proxyIP + ":" + proxyPort);
  // The pages are the site's: they wait as long as its adapter's requests.
  browser->SetTimeouts(ReadTimeoutSetting(timeoutSetting));
  {
    // A site that never answers the first page: Ctrl-C, SIGTERM and SIGHUP cancel
    // the fetch, as they cancel the requests of the run that follows.
    const InterruptWatch fetchWatch([] { http::CancelTransfers(); });
    try {
      if (const auto page = options.Value("page")) {
        const std::string address = options.Value("page-url").value_or(siteUrl);
        if (address.empty()) {
          throw std::runtime_error(HostText("Host_NoSiteUrlForSavedPage", {std::to_string(site)}));
        }
        CheckSavedPageIsText(*page);
        browser->ShowSaved(*page, address);
        pageUrlNote = HostText("Host_PageUrlUsed", {address});
      } else {
        browser->Navigate(*options.Value("url"));
      }
    } catch (const std::exception&) {
      if (!InterruptWatch::Signalled()) throw;
    }
  }
  if (InterruptWatch::Signalled()) {
    http::AllowTransfers();
    out << HostText("Host_InterruptedBeforeRun") << "\n" << std::flush;
    return InterruptWatch::ExitCode();
  }

  std::optional<DatabaseLocks> databaseLocks;
  // Once the walk's cases may start, up to the summary, a signal does not
  // end the process at once: the run stops at its next step, pauses what
  // it started, and still tells the states its cases are at. Made before
  // the engine's end, so that it outlives it.
  std::optional<InterruptWatch> runWatch;
  const RunLog runLog(base + "/LogFile");
  std::vector<Selected> cases;
  std::vector<std::string> stored;  // listed cases stored already
  std::vector<std::string> notStarted;
  // The listed cases another live run holds, each in download's words.
  std::vector<std::string> refused;
  WalkStop walkStop;
  std::string heldTable;
  std::vector<std::string> shortPages;  // pages that gave fewer rows than they announce
  int32_t pagesWalked = 0;
  bool stillWorking = false;
  bool stalled = false;
  bool interrupted = false;
  bool outputLost = false;
  // Read after the engine's end, whose final pause checks the locks too.
  std::shared_ptr<const std::string> lockLost;
  {
    apt::ScopedApartment apartment;
    RegisterEngineClasses();
    auto controller = std::make_shared<clsIPDownloadController>();
    const bool terminal = &out == &std::cout && isatty(STDOUT_FILENO);
    auto host = MakeProgressHost(apartment.apartment(), out);
    // Outlives the engine's threads, whose last saves it checks.
    std::optional<GuardedCaseWrites> guard;
    ControllerRun run(apartment.apartment(), controller, stillWorking);
    const std::string language = InitController(*controller, host, base, user, lang, proxyIP, proxyPort);
    // A listed case deleted by another hand meanwhile ends there, told as
    // such, as in a download; so does one whose row another session holds.
    const auto heldLines = std::make_shared<HeldCaseLines>(out);
    TellRunStates(*controller, {.unwritten = {},
                                .noMoreStarts = {},
                                .deleted = [weakHost = std::weak_ptr<ProgressHost>(host)](const std::string& id) {
                                  if (const auto h = weakHost.lock()) h->Deleted(id);
                                },
                                .held = [weakHost = std::weak_ptr<ProgressHost>(host), heldLines](
                                            const std::string& id, bool started) {
                                  heldLines->Tell({id}, started ? HeldCaseLines::Met::kSave
                                                                : HeldCaseLines::Met::kStart);
                                  if (const auto h = weakHost.lock()) h->Held(id);
                                }});
    databaseLocks.emplace(LockEngineDatabases(user, "list", base));
    guard.emplace(*databaseLocks);
    lockLost = guard->Lock().Lost();
    // A state the database did not give may be a server that went away:
    // the locks wait for it, and a run that lost it stops.
    host->OnReadFailed([&lock = guard->Lock()] { lock.MayWrite(); });
    if (Helper().GetFirstFieldValue("SELECT ID FROM Site WHERE ID = " + std::to_string(site)).empty())
      throw std::runtime_error(HostText("Host_NoSiteNumbered", {std::to_string(site)}));

    // Held before the walk's first write of a case, as a download holds it.
    std::optional<ListCaseHolds> caseHolds;
    caseHolds.emplace(guard->Lock());
    auto relay = std::make_shared<ListRelay>(controller, host);
    auto browserMain = std::make_shared<WebBrowserMain>(browser);
    const apt::Proxy browserProxy = apt::Proxy::Of(browserMain);
    // Declared last, so the adapter's thread ends before the run waits for the engine's.
    auto adapterHost = std::make_shared<apt::ThreadHost>();
    adapterHost->Create(progId);
    const apt::Proxy adapter = adapterHost->HostedObject();
    // From the query's making on, a signal lets the run take it away again.
    runWatch.emplace(EndWaitsOnSignal);
    // Made before the adapter's Init, whose thread reads the stored queries then.
    bool made = false;
    const std::string found = EnsureQuery(*queryName, made);
    MadeQuery query(found, made);
    const std::string& queryID = query.id();
    PausePoint("list-setting-up");
    const apt::Proxy relayProxy = apt::Proxy::Of(relay);
    relay->thread = adapter.Call<clsSiteServer>([&](clsSiteServer& a) {
      return a.Init(relayProxy, base, kAppName, base, user, language, proxyIP, proxyPort);
    });
    if (InterruptWatch::Signalled()) {
      out << HostText("Host_InterruptedBeforeRun") << "\n" << std::flush;
      return InterruptWatch::ExitCode();
    }
    RunStop stop(apartment.apartment(), *controller, *host, out, terminal, base, user, heldLines);
    guard->Lock().OnLost(stop.LockLostHandler());
    const LockKeepAlive keepAlive(guard->Lock());

    std::vector<std::string> walkedUrls;
    for (int32_t page = 1;; ++page) {
      const int32_t loads = browser->Loads();
      // A next-page link back to a page walked already would walk the same
      // pages again and again, up to the page bound.
      const std::string url = browser->LocationURL();
      if (const auto seen = std::find(walkedUrls.begin(), walkedUrls.end(), url); seen != walkedUrls.end()) {
        walkStop = {WalkStop::kRepeated, page, static_cast<int32_t>(seen - walkedUrls.begin()) + 1};
        out << HostText("Host_ListPageRepeated", {std::to_string(page), url, std::to_string(walkStop.detail)}) << "\n"
            << std::flush;
        break;
      }
      walkedUrls.push_back(url);
      pagesWalked = page;
      const std::size_t before = relay->collected.size();
      const int32_t runs =
          adapter.Call<adapters::SiteServerBase>([](adapters::SiteServerBase& a) { return a.DoWorkCount(); });
      out << HostText("Host_ListPage", {std::to_string(page), browser->LocationURL()});
      if (page == 1 && options.Has("page")) out << " " << HostText("Host_ListSavedPage", {*options.Value("page")});
      out << "\n" << std::flush;
      // The page's cases start downloading as it is walked; their progress
      // follows the line that counts them.
      host->Hold();
      adapter.Call<clsSiteServer>([&](clsSiteServer& a) { a.BeginWork(site, queryID, workType, browserProxy); });
      WaitForWalk(apartment.apartment(), adapter, runs);
      const std::vector<std::string> storedHere =
          adapter.Call<adapters::SiteServerBase>([](adapters::SiteServerBase& a) { return a.TakeListedStored(); });
      for (const std::string& id : storedHere) {
        if (std::find(stored.begin(), stored.end(), id) == stored.end()) stored.push_back(id);
      }
      const std::size_t listedHere = relay->collected.size() - before;
      // A next page that lists nothing (the site's "server busy" page) is
      // no result page, as a first page that lists nothing is not: it has
      // no cases to count.
      const bool notResult = page > 1 && listedHere == 0 && storedHere.empty();
      if (!notResult) {
        out << "  "
            << (listedHere == 1 ? HostText("Host_ListPageOneCase")
                                : HostText("Host_ListPageCases", {std::to_string(listedHere)}))
            << "\n"
            << std::flush;
      }
      host->LetGo();
      // A page that lists fewer rows than it announces lost cases to its
      // markup: said at the page and by the exit status, never passed over.
      const auto [announced, read] =
          adapter.Call<adapters::SiteServerBase>([](adapters::SiteServerBase& a) { return a.TakeListRowsShort(); });
      if (announced != 0) {
        shortPages.push_back(std::to_string(page));
        out << "  "
            << HostText("Host_ListPageShort", {std::to_string(page), std::to_string(announced), std::to_string(read)})
            << "\n"
            << std::flush;
      }
      const int32_t boundReached =
          adapter.Call<adapters::SiteServerBase>([](adapters::SiteServerBase& a) { return a.TakeListBoundReached(); });
      // The case table another session holds ends the walk: every later
      // row, and page, would wait for it again.
      if (adapter.Call<adapters::SiteServerBase>([](adapters::SiteServerBase& a) { return a.TakeListTableHeld(); })) {
        walkStop = {WalkStop::kTableHeld, page, 0};
        heldTable = adapter.Call<adapters::SiteServerBase>(
            [](adapters::SiteServerBase&) { return std::exchange(adapters::ListHeldTable(), {}); });
        // Its removal would wait for the held table again.
        query.Keep();
        break;
      }
      if (stop.Stopped() || !out) break;
      // The adapter only logs a next page that did not load, one that is no
      // result page and the page bound: told here, so a walk cut short
      // never looks like one that ran out of pages.
      if (notResult) {
        walkStop = {WalkStop::kNotResult, page, site};
        out << HostText("Host_ListPageNotResult", {std::to_string(page), url, std::to_string(site)}) << "\n"
            << std::flush;
        break;
      }
      if (const auto failure = browser->TakeFailure()) {
        walkStop = {WalkStop::kNotLoaded, page + 1, 0};
        out << HostText("Host_ListPageFailed", {std::to_string(page + 1), failure->url, failure->reason}) << "\n"
            << std::flush;
        break;
      }
      if (boundReached != 0) {
        walkStop = {WalkStop::kBound, page, boundReached};
        out << HostText("Host_ListPageBound", {std::to_string(page), std::to_string(boundReached)}) << "\n"
            << std::flush;
        break;
      }
      if (!options.Has("auto-next") || browser->Loads() == loads) break;
    }
    adapterHost.reset();
    refused = caseHolds->Refusals();
    caseHolds.reset();

    cases = relay->collected;
    out << HostText("Host_ListCollected", {std::to_string(cases.size())}) << "\n";
    for (const Selected& c : cases) out << "  " << c.id << "\n";
    host->CheckAll();
    stalled = !ServeUntilDone(apartment.apartment(), *host, stop.Stopped());
    stop.Finish();
    interrupted = stop.Interrupted();
    outputLost = stop.OutputLost() || !out;
    notStarted = relay->notStarted;
    if (!notStarted.empty()) {
      out << HostText("Host_EngineDidNotStart", {JoinedIDs(notStarted), base + "/LogFile"}) << "\n";
    }
    if (stalled) {
      out << HostText("Host_EngineDidNotStart", {JoinedIDs(host->Unfinished()), base + "/LogFile"}) << "\n";
    }
  }
  if (stillWorking) {
    out << HostText("Host_StillWorking") << "\n";
  }
  if (lockLost && !lockLost->empty()) {
    // The cases may be another host's now: what they show is not this run's.
    out.flush();
    err << HostText("Host_CommandSays", {"list", *lockLost}) << "\n";
    return 1;
  }
  RunOutcome outcome;
  outcome.notStarted = notStarted;
  const std::string failure = PrintSummary(cases, base, user, runLog, out, outcome).Failure(stalled);
  // A signal ends the run as it asked, its terminal closed or not.
  if (interrupted) return InterruptWatch::ExitCode();
  if (outputLost) {
    err << HostText("Host_CommandSays", {"list", HostText("Host_OutputLostPaused")}) << "\n";
    return 1;
  }
  if (!OutputWritten(out)) {
    err << HostText("Host_CommandSays", {"list", HostText("Host_OutputLost")}) << "\n";
    return 1;
  }
  // A listed case another live run holds was left to it, as a download
  // refuses it.
  for (const std::string& refusal : refused) err << HostText("Host_CommandSays", {"list", refusal}) << "\n";
  const bool rowsLost = !shortPages.empty();
  if (rowsLost) {
    std::string pages;
    for (const std::string& p : shortPages) pages += (pages.empty() ? "" : ", ") + p;
    err << HostText("Host_CommandSays", {"list", HostText("Host_ListWalkShort", {pages})}) << "\n";
  }
  if (walkStop.why != WalkStop::kNone) {
    err << HostText("Host_CommandSays", {"list", walkStop.Text(heldTable)}) << "\n";
    return 1;
  }
  if (cases.empty() && !stored.empty()) {
    // Listed, but stored by an earlier walk or case add: nothing new to fetch.
    // A walk of several pages names where it began and how many it walked.
    const std::string first = options.Value("page").value_or(options.Value("url").value_or(""));
    out << (pagesWalked > 1 ? HostText("Host_WalkedCasesStored", {first, std::to_string(pagesWalked),
                                                                  std::to_string(stored.size()),
                                                                  DownloadCommand(stored, options)})
                            : HostText("Host_ListedCasesStored",
                                       {first, std::to_string(stored.size()), DownloadCommand(stored, options)}))
        << "\n";
    return refused.empty() && !rowsLost ? 0 : 1;
  }
  if (cases.empty() && refused.empty()) {
    // Nothing listed: most likely not the site's result page, or a saved
    // one whose links were read against the wrong address.
    const std::string number = std::to_string(site);
    const auto page = options.Value("page");
    err << HostText("Host_CommandSays",
                    {"list", page ? HostText("Host_PageNoCases", {*page, number, pageUrlNote})
                                  : HostText("Host_UrlNoCases", {*options.Value("url"), number})})
        << "\n";
    return 1;
  }
  if (!failure.empty()) err << HostText("Host_CommandSays", {"list", failure}) << "\n";
  return failure.empty() && refused.empty() && !rowsLost ? 0 : 1;
}

}  // namespace brivo::host
