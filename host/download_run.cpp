#include "host/download_run.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "adapters/frame/register_adapters.h"
#include "bll/bll_state.h"
#include "bll/register_classes.h"
#include "engine/controller/register_classes.h"
#include "host/base_directory.h"
#include "host/base_directory_check.h"
#include "bll/enums.h"
#include "dal/config/row_fields.h"
#include "dal/maps/class_map.h"
#include "engine/files/case_folder.h"
#include "engine/files/download_settings.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/case_write_gate.h"
#include "engine/runtime/held_rows.h"
#include "host/case_status.h"
#include "host/command_list.h"
#include "host/data_session.h"
#include "host/held_table_words.h"
#include "host/database_lock.h"
#include "host/host_texts.h"
#include "host/options.h"
#include "host/user_language.h"
#include "platform/apartment/thread_host.h"
#include "platform/apartment/timers.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"
#include "platform/db/read_only_files.h"
#include "platform/db/recordset.h"
#include "platform/fd/beside_names.h"
#include "platform/http/proxy_server.h"
#include "platform/http/transfer_control.h"
#include "platform/text/utf16.h"
#include "dal/sql_literal.h"

namespace brivo::host {
namespace {

using korm::dal::rowfields::Text;

constexpr auto kWorkerJoinTimeout = std::chrono::seconds(30);
constexpr auto kJoinSlice = std::chrono::milliseconds(10);
// How long the run may go without a report while no case is downloading.
constexpr auto kStallCheck = std::chrono::milliseconds(10000);
// Cases whose states one statement reads.
constexpr std::size_t kStatusesPerRead = 500;
// The longest error text the engine stores of a case, in UTF-16 units.
constexpr std::size_t kStoredErrInfoLimit = 500;
// Engine log lines shown for a case that ended in error without a text.
constexpr std::size_t kLogLinesPerCase = 20;

// A file system's clock lags the precise one by up to a tick: a file
// written at the very start of the run may seem older by that much.
constexpr auto kFileClockSlack = std::chrono::seconds(1);

// Where the cases' folders are, read once for the summary; nothing when
// another database session holds the settings (held then names the table).
std::optional<DownloadSettings> ReadCaseFolderSettings(DataSession& session, const std::string& base,
                                                       std::string& held) {
  const korm::dal::ClassMapRef cm = session.Bll().CaseInfoCM();
  DownloadSettings settings;
  try {
    LoadDownloadSettings(
        settings, [&](const std::string& key) { return session.Default().GetSystemConfig(key); },
        cm ? cm->ElecBaseDir : std::string(), base);
  } catch (const com::ComError& e) {
    if (e.Number() != db::kErrLockWait) throw;
    held = HeldTableWords(e);
    return std::nullopt;
  }
  return settings;
}

// The files below a case's folder, by their own names relative to it; with
// since, only those written since then. No link is followed: a link is
// listed by its own name (no run writes one, so never with since), and a
// case folder that is a link holds nothing of the case's.
std::vector<std::string> CaseFiles(DataSession& session, const DownloadSettings& settings, const std::string& id,
                                   std::optional<std::filesystem::file_time_type> since = std::nullopt) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  const korm::dal::ClassMapRef cm = session.Bll().CaseInfoCM();
  fs::path folder = GetIPFolder(settings, cm.get(), id, false);
  if (!folder.has_filename()) folder = folder.parent_path();
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(fs::symlink_status(folder, ec))) return files;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::file_status own = it->symlink_status(ec);
    if (fs::is_symlink(own) ? since.has_value() : !fs::is_regular_file(own)) continue;
    // A write's own temporary, left by a run that was killed, is none of them.
    if (plat::IsBesideName(it->path().filename().string())) continue;
    if (since && it->last_write_time(ec) < *since - kFileClockSlack) continue;
    files.push_back(it->path().lexically_relative(folder).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A case's stored error text as the summary shows it: its causes, without
// the report the engine adds for its log (the time, the user, the
// procedure and module it passed, the error's number and source), and
// without a word cut where the stored text was cut.
std::string ShownErrorText(const std::string& errInfo) {
  std::vector<std::string> labels;
  for (const char* id : {"Err_Time", "Err_User", "Err_Source", "Err_Number", "Err_FunName", "Err_MoudleName"}) {
    labels.emplace_back(id);  // the key itself, where no context gave the words
    if (std::string words = HostText(id); !words.empty() && words != id) labels.push_back(std::move(words));
  }
  const std::string description = HostText("Err_Description");
  std::string shown;
  bool lastKept = false;  // the last line, where a cut falls
  std::size_t from = 0;
  while (from <= errInfo.size()) {
    const std::size_t end = errInfo.find_first_of("\r\n", from);
    std::string line = errInfo.substr(from, end == std::string::npos ? std::string::npos : end - from);
    from = end == std::string::npos ? errInfo.size() + 1 : end + 1;
    lastKept = false;
    if (std::any_of(labels.begin(), labels.end(), [&](const std::string& l) { return line.starts_with(l); }))
      continue;
    if (!description.empty() && line.starts_with(description)) line.erase(0, description.size());
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty()) continue;
    shown += (shown.empty() ? "" : " ") + line;
    lastKept = end == std::string::npos;
  }
  // The engine keeps at most so many characters of it.
  if (lastKept && text::Utf16Length(errInfo) >= kStoredErrInfoLimit) {
    const std::size_t blank = shown.rfind(' ');
    if (blank != std::string::npos && blank > 0) shown.erase(blank);
    shown += "...";
  }
  return shown;
}

}  // namespace

void RegisterEngineClasses() {
  RegisterBllClasses();
  RegisterControllerClasses();
  adapters::RegisterAdapterClasses();
  ResetThreadAdapterState();
}

std::string LanguageHelp(const std::string& choices) {
  return "--lang chooses the language of the run (progress, errors, summary): " + choices +
         ",\n"
         "also written as the locale names them (zh_CN, zh, en); default: the user's\n"
         "locale (LC_ALL, LC_MESSAGES, LANG) among them, else English.\n";
}

std::string LanguageChoices(const Options& options) {
  std::vector<std::string> codes;
  try {
    codes = AvailableLanguages(options.BaseDirectory());
  } catch (const UsageError&) {  // no base directory to look in
  }
  if (codes.empty()) codes = AvailableLanguages("");
  std::string choices;
  for (const std::string& c : codes) choices += (choices.empty() ? "" : ", ") + c;
  return choices;
}

std::shared_ptr<ProgressHost> MakeProgressHost(apt::Apartment& apartment, std::ostream& out) {
  const bool terminal = &out == &std::cout && isatty(STDOUT_FILENO);
  return std::make_shared<ProgressHost>(out, terminal, ReadCaseStatuses, [&apartment] { apartment.Quit(); });
}

std::string InitController(clsIPDownloadController& controller, const std::shared_ptr<ProgressHost>& host,
                           const std::string& base, const std::string& user, const std::string& lang,
                           const std::string& proxyIP, const std::string& proxyPort) {
  controller.Init(host, base, kAppName, base, user, lang, proxyIP, proxyPort);
  if (!lang.empty()) return lang;
  const auto& common = ThreadAdapterState().g_Common;
  if (!common) return lang;
  const std::string language = UserLanguage(*common);
  controller.ChangeLanguage(language);
  return language;
}

korm::dal::clsDBHelper& Helper() {
  const auto& helper = ThreadAdapterState().g_DefaultDBHelper;
  if (!helper) throw std::runtime_error(HostText("Host_EngineHasNoDatabase"));
  return *helper;
}

std::string JoinedIDs(const std::vector<std::string>& ids) {
  std::string joined;
  for (const std::string& id : ids) joined += (joined.empty() ? "" : " ") + id;
  return joined;
}

CaseStatuses ReadCaseStatuses(const std::vector<std::string>& ids) {
  CaseStatuses statuses;
  if (ids.empty()) return statuses;
  // On a server, a session with the lock's short time-out: a server that
  // froze is found by this look within the run's bound.
  const korm::dal::RelationalDatabaseRef database = Helper().Database();
  const db::ConnectionRef session = database ? OpenCheckSession(*database) : nullptr;
  struct Closing {
    const db::ConnectionRef& session;
    ~Closing() {
      try {
        if (session && session->State() == db::kStateOpen) session->Close();
      } catch (const com::ComError&) {  // the server ends the session with it
      }
    }
  } closing{session};
  // Only rows the run still holds: a state another host wrote once this
  // run lost its lock (a run that froze) is not this run's to tell.
  const std::string condition = CaseRowCondition(database.get());
  for (std::size_t from = 0; from < ids.size(); from += kStatusesPerRead) {
    const std::size_t to = std::min(ids.size(), from + kStatusesPerRead);
    std::string list;
    for (std::size_t i = from; i < to; ++i) list += (list.empty() ? "" : ", ") + korm::dal::QuoteSqlText(ids[i]);
    // A table another session holds (for writing, or an ALTER TABLE
    // waiting for it) is waited for the short wait a held row has.
    const auto rs = Helper().executeQuerySql("SELECT ID, DownloadStatusID FROM CaseInfo WHERE ID IN (" + list + ")" +
                                                 (condition.empty() ? std::string() : " AND (" + condition + ")"),
                                             session);
    for (; rs && !rs->Eof(); rs->MoveNext()) {
      // IDs compare as the database compares them; the answer goes to the ID asked.
      const std::string id = Text(*rs, "ID");
      const auto asked = std::find_if(ids.begin() + static_cast<std::ptrdiff_t>(from),
                                      ids.begin() + static_cast<std::ptrdiff_t>(to),
                                      [&](const std::string& a) { return text::EqualsIgnoreCase(a, id); });
      if (asked != ids.begin() + static_cast<std::ptrdiff_t>(to)) statuses[*asked] = Text(*rs, "DownloadStatusID");
    }
  }
  return statuses;
}

CaseStates PrintSummary(const std::vector<Selected>& cases, const std::string& base, const std::string& user,
                        const RunLog& runLog, std::ostream& out, const RunOutcome& outcome) {
  const std::vector<std::string>& notStarted = outcome.notStarted;
  const std::map<std::string, std::string>& unwritten = outcome.unwritten;
  // The summary only reads: on a disk that filled up it reads what is there.
  const db::ReadOnlyFiles readOnly;
  DataSession session(base, user);
  // Only a server database tells a case no run holds.
  const korm::dal::RelationalDatabaseRef database = session.Default().Database();
  const bool onFile = !database || database->IsFileDatabase();
  const std::vector<std::string> logEntries = runLog.NewEntries();
  std::vector<std::string> runIDs;
  for (const Selected& c : cases) runIDs.push_back(c.id);
  CaseStates states;
  // A run that had no case (a walk whose pages listed none) has nothing to sum up.
  if (!cases.empty()) out << HostText("Host_Summary") << "\n";
  // Once the case table was found held, no later case waits for it again.
  bool tableHeld = false;
  std::string settingsHeld;
  const std::optional<DownloadSettings> folders =
      cases.empty() ? std::nullopt : ReadCaseFolderSettings(session, base, settingsHeld);
  for (const Selected& c : cases) {
    std::shared_ptr<db::Recordset> rs;
    if (!tableHeld) {
      try {
        rs = session.Default().executeQuerySql("SELECT DownloadStatusID, ErrInfo FROM CaseInfo WHERE ID = '" + c.id +
                                               "'");
      } catch (const com::ComError& e) {
        if (e.Number() != db::kErrLockWait) throw;
        tableHeld = true;
      }
    }
    if (tableHeld) {
      // Counted as shown: the run does not know the state it could not read.
      states.AddNotRead();
      out << "  " << c.id << "  " << HostText("Host_Site", {std::to_string(c.site)}) << "  "
          << HostText("Host_StateTableHeld") << "\n";
      continue;
    }
    // A case whose row another hand deleted meanwhile is named once; the
    // run went on without it, but did not download it.
    if (rs && rs->Eof()) {
      states.AddDeleted();
      out << "  " << c.id << "  " << HostText("Host_Site", {std::to_string(c.site)}) << "  "
          << HostText("Host_StateDeletedMeanwhile") << "\n";
      continue;
    }
    // What an earlier run left is not this run's result.
    const bool started = std::find(notStarted.begin(), notStarted.end(), c.id) == notStarted.end();
    const auto unwrittenLine = unwritten.find(c.id);
    const bool lost = unwrittenLine != unwritten.end();
    const std::string status = lost ? std::to_string(ToInt(StatusEnum::Error))
                               : rs && !rs->Eof() && started ? Text(*rs, "DownloadStatusID")
                                                             : std::string();
    std::string errInfo = lost ? unwrittenLine->second
                          : rs && !rs->Eof() && started ? Text(*rs, "ErrInfo")
                                                        : std::string();
    if (!lost) errInfo = ShownErrorText(errInfo);
    if (started) {
      states.Add(status);
    } else {
      states.AddNotStarted();
    }
    out << "  " << c.id << "  " << HostText("Host_Site", {std::to_string(c.site)}) << "  "
        << (started ? StatusText(status) : HostText("Host_StateNotStarted")) << "\n";
    if (const auto why = outcome.notStartedFor.find(c.id); !started && why != outcome.notStartedFor.end())
      out << "    " << HostText("Host_NotStartedFor", {why->second}) << "\n";

    // A case paused before its turn keeps the text of an earlier run, and
    // one paused in its course was not failed by its site: neither is shown.
    if (status == std::to_string(ToInt(StatusEnum::paused))) errInfo.clear();
    if (!errInfo.empty()) {
      out << "    " << HostText("Host_Error", {errInfo}) << "\n";
      // What the case shows to brivo cases once this run let go of it.
      if (lost && outcome.stillUnwritten.contains(c.id)) {
        const std::string stored = rs && !rs->Eof() ? Text(*rs, "DownloadStatusID") : std::string();
        out << "    " << HostText("Host_StateLeftShownAs", {ListedStatusText(stored, !onFile)}) << "\n";
      }
    } else if (status == std::to_string(ToInt(StatusEnum::Error))) {
      const auto lines = LogLinesForCase(logEntries, c.id, runIDs, kLogLinesPerCase);
      if (lines.empty()) {
        out << "    " << HostText("Host_ErrorNoneLogIn", {base + "/LogFile"}) << "\n";
      } else {
        out << "    " << HostText("Host_ErrorNoneLogSays") << "\n";
        for (const std::string& line : lines) out << "      " << line << "\n";
      }
    }
    // Where another session holds the settings, the files are not looked
    // for: the cases' states stand all the same.
    if (!folders) {
      out << "    " << HostText("Host_FilesNotLookedFor", {settingsHeld}) << "\n";
      continue;
    }
    // A case that failed now shows what this run wrote, not an earlier run's files.
    const auto files = status == std::to_string(ToInt(StatusEnum::Error))
                           ? CaseFiles(session, *folders, c.id, runLog.Started())
                           : CaseFiles(session, *folders, c.id);
    if (files.empty()) out << "    " << HostText("Host_FilesNone") << "\n";
    for (const std::string& file : files) out << "    " << HostText("Host_File", {file}) << "\n";
  }
  return states;
}

void SplitProxy(const std::string& proxy, std::string& ip, std::string& port) {
  // The requests' own parser, so that no case is written Error for it later.
  const std::optional<http::ProxyServer> server = http::ParseProxyServer(proxy);
  if (!server) {
    // Digits after the last colon that are no port are told as such.
    const std::size_t colon = proxy.rfind(':');
    const std::string digits = colon == std::string::npos ? std::string() : proxy.substr(colon + 1);
    const bool number = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
    throw UsageError(HostText(number && http::ParseProxyServer(proxy.substr(0, colon) + ":1")
                                  ? "Host_ProxyPortRange"
                                  : "Host_ProxyNeedsHostPort"));
  }
  ip = server->host;
  port = server->port;
}

bool ServeUntilDone(apt::Apartment& apartment, ProgressHost& host, const bool& interrupted) {
  // A case the controller could not hand out (its state could not be
  // written) waits for ever: give up on the run when nothing moves.
  bool stalled = false;
  apt::TimerId stallTimer = 0;
  const com::ObjectRef owner = host.shared_from_this();
  std::function<void()> watchdog = [&] {
    stallTimer = 0;
    if (host.AllDone()) return;
    // A stopped run ends here too, should its pause not have ended the loop.
    if (interrupted) {
      apartment.Quit();
      return;
    }
    // Armed again first: nothing that fails below leaves the run unwatched.
    stallTimer = apt::AddTimer(owner, kStallCheck, watchdog);
    if (host.Stalled()) {
      stalled = true;
      apartment.Quit();
    }
  };
  stallTimer = apt::AddTimer(owner, kStallCheck, watchdog);
  if (!host.AllDone() && !interrupted) apartment.Run();
  // The watchdog refers to this frame; it must not fire after it.
  if (stallTimer != 0) apt::ClearTimer(stallTimer);
  return !stalled;
}

ControllerRun::~ControllerRun() {
  try {
    controller_->EndWork();
  } catch (...) {  // the summary has been printed or the error reported
  }
  controller_.reset();
  // A site that hangs must not hold the end of the run: requests under way
  // end at once, and their cases stay paused.
  http::CancelTransfers();
  // Workers still reporting call into this thread: it keeps serving them
  // while it waits for their threads to end.
  const auto deadline = std::chrono::steady_clock::now() + kWorkerJoinTimeout;
  bool joined = false;
  do {
    apartment_.RunOnce();
    joined = apt::ThreadHost::JoinAll(kJoinSlice);
  } while (!joined && std::chrono::steady_clock::now() < deadline);
  stillWorking_ = !joined;
  http::AllowTransfers();
  ResetThreadAdapterState();
  UnbindThreadBllState();
}

RunOptions ReadRunOptions(const Options& options) {
  RunOptions run;
  if (const auto proxy = options.Value("proxy")) SplitProxy(*proxy, run.proxyIP, run.proxyPort);
  run.base = options.BaseDirectory();
  RequireBaseDirectory(run.base);
  run.lang = HostLanguageFor(run.base);
  run.user = UserOption(options);
  return run;
}

}  // namespace brivo::host
