// End to end: cases downloaded by `brivo download` run in-process (the
// controller on this thread's apartment, four workers and their adapter
// threads, libcurl, case folders, SQLite saves) from a loopback site that
// serves each case three HTML pages and one small PDF, against libcurl's
// multi interface fetching the same URLs four at a time, in the same run,
// printed as the ratio of cases per second ours/curl. Then the peak memory
// of `brivo download` for 1,000 cases, measured in a child process of this
// program beside a child that only makes the base directory.
//
// The engine starts each worker's and each adapter's work with a 1000 ms
// one-shot timer. On the real clock those seconds would be nearly all that
// is measured, though no site asks for them here (no pacing). So a clock
// that runs kClockSpeed times faster than wall time is in force, and the
// apartments wait for its timers that much shorter: a start timer costs
// about 0.1 ms, and the engine's own work is what remains.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/fair_download_peer.h"
#include "bench/ratio_reporter.h"
#include "common/clock.h"
#include "engine/controller/server_prog_id.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/fetch.h"
#include "host/base_directory.h"
#include "host/commands.h"
#include "platform/com/class_registry.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/db/sqlite/sqlite_backend.h"
#include "platform/pdf/toolkit.h"
#include "tests/engine_e2e/adapter/adapter_script.h"
#include "tests/engine_e2e/adapter/scripted_adapter.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kCases = 200;
constexpr int kMemoryCases = 1000;
constexpr int kParallel = 4;
constexpr int64_t kClockSpeed = 10000;
// A site whose adapter fetches its own base page (US_PATFT).
constexpr int32_t kSite = 30;
// The case's base page plus these members: three pages and the PDF.
constexpr const char* kItems = "basic,legal,family,doc";
constexpr const char* kPagePaths[] = {"/base", "/legal", "/family"};
constexpr const char* kPdfPath = "/doc";
constexpr int kRequestsPerCase = 4;

const char* const kOurs = "BM_BrivoDownload";
const char* const kPeer = "BM_CurlMulti";
const char* const kFairPeer = "BM_FairPeer";
const char* const kChildFlag = "--download-child";


std::atomic<int> g_failedPages{0};

// The scripted adapter, with the legal status and family members fetching a
// page each first, as real sites' adapters do.
class PagedServer : public e2e::ScriptedServer {
 public:
  bool DownLawStatus(int32_t lngCurWork) override {
    FetchPage("/legal");
    return ScriptedServer::DownLawStatus(lngCurWork);
  }
  bool DownPatentFamily(int32_t lngCurWork) override {
    FetchPage("/family");
    return ScriptedServer::DownPatentFamily(lngCurWork);
  }

 private:
  static void FetchPage(const std::string& path) {
    const std::string url = e2e::CaseUrl(path, brivo::ThreadAdapterState().g_strQueryOrIPID);
    if (!brivo::modCommon::GetHtmlPage(url, "GET", "", "", false, nullptr, false)) g_failedPages.fetch_add(1);
  }
};

void RegisterPagedServer(const std::string& baseUrl) {
  e2e::AdapterScript::Instance().Reset(baseUrl);
  com::ClassRegistry::Instance().Register(brivo::modCommon::GetServerProgID(kSite),
                                          [] { return std::make_shared<PagedServer>(); });
}

std::string CaseId(int n) {
  char id[40];
  std::snprintf(id, sizeof id, "{00000000-0000-0000-0000-%012d}", n);
  return id;
}

// One empty page made by the project's PDF toolkit.
std::string TinyPdf() {
  testsupport::TempDir dir;
  pdf::PdfToolkit toolkit;
  toolkit.NewDocument();
  const std::string file = dir / "tiny.pdf";
  toolkit.SaveToFile(file);
  return testsupport::ReadFileBytes(file);
}

// The loopback site: every page carries the case's key in its title.
testsupport::FixtureServer& Site() {
  static testsupport::FixtureServer server("site");
  return server;
}

void ServeSite() {
  // Pages of a few kilobytes, as result pages of patent sites are.
  const std::string filler = "<p>" + std::string(4000, 'x') + "</p>";
  for (const char* path : kPagePaths) {
    Site().OnHandler({"GET", path}, [filler](const testsupport::RecordedRequest& r) {
      return testsupport::Reply::Ok("<html><head><title>Title " + r.query + "</title></head><body>" + filler +
                                    "</body></html>");
    });
  }
  Site().On({"GET", kPdfPath}, testsupport::Reply::Ok(TinyPdf(), "application/pdf"));
}

std::vector<std::string> CaseUrls(int cases) {
  std::vector<std::string> urls;
  for (int i = 1; i <= cases; ++i) {
    for (const char* path : kPagePaths) urls.push_back(e2e::CaseUrl(path, CaseId(i)));
    urls.push_back(e2e::CaseUrl(kPdfPath, CaseId(i)));
  }
  return urls;
}

std::shared_ptr<db::Connection> OpenSqlite(const std::string& file) {
  auto conn = std::make_shared<db::Connection>();
  conn->Open("Provider=SQLite;Data Source=" + file);
  return conn;
}

// A base directory as `brivo init` makes it, case folders under it, the
// site with four threads and no pause between cases, and the waiting cases.
void PrepareBase(const std::string& base, int cases) {
  brivo::host::InitBaseDirectory(base);
  std::filesystem::create_directories(base + "/Cases");
  OpenSqlite(base + "/Resources/Brivo.dll")
      ->Execute("UPDATE Entity SET ElecBaseDir = 'Cases/' WHERE Name = 'CaseInfo'");
  auto conn = OpenSqlite(base + "/Data/Brivo.db");
  conn->Execute("UPDATE Site SET MaxThreads = '" + std::to_string(kParallel) + "', ItemInterval = '' WHERE ID = " +
                std::to_string(kSite));
  conn->Execute("UPDATE SystemConfig SET Value = '" + base + "/' WHERE NameE = 'ElecBaseDir'");
  conn->BeginTrans();
  for (int i = 1; i <= cases; ++i) {
    const std::string id = CaseId(i);
    const std::string key = id.substr(1, id.size() - 2);
    // Inventions with numbers of their own, so no case address is built;
    // the default user's, which `download --all` takes.
    conn->Execute("INSERT INTO CaseInfo (ID, SiteID, CaseTypeID, IPNO, AppNO, Name, IsDeleted, CreatedBy) VALUES ('" +
                  id + "', '" + std::to_string(kSite) + "', '2', 'N" + key + "', 'A" + key + "', 'Case', '0', 'brivo')");
  }
  conn->CommitTrans();
}

// Takes what is written and keeps nothing; unlike a stream without a
// buffer it never reports a failed write, which brivo treats as an error.
class DiscardBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// brivo download of every waiting case; progress and summary are dropped.
int RunDownload(const std::string& base) {
  DiscardBuffer discard;
  std::ostream none(&discard);
  return brivo::host::RunBrivo({"download", "--base", base, "--all", "--items", kItems}, none, std::cerr);
}

// What went wrong in a download of so many cases, "" when every case was
// saved finished with its PDF and no page failed.
std::string DownloadFailure(int rc, const std::string& base, int cases) {
  if (rc != 0) {
    db::Recordset rs;
    rs.Open("SELECT COUNT(*), MAX(IFNULL(ErrInfo, '')), SUM(DownloadStatusID = '3') FROM CaseInfo "
            "WHERE DownloadStatusID <> '8'",
            OpenSqlite(base + "/Data/Brivo.db"));
    return "brivo download exited with " + std::to_string(rc) + "; " + rs.Fields().Item(0).Value().ToString() +
           " cases not finished (" + rs.Fields().Item(2).Value().ToString() + " in error), e.g. with the error text \"" +
           rs.Fields().Item(1).Value().ToString() + "\"";
  }
  if (g_failedPages != 0) return std::to_string(g_failedPages.load()) + " pages failed";
  db::Recordset rs;
  rs.Open("SELECT COUNT(*) FROM CaseInfo WHERE DownloadStatusID = '8' AND DocStatusID = '1'",
          OpenSqlite(base + "/Data/Brivo.db"));
  const std::string finished = rs.Fields().Item(0).Value().ToString();
  if (finished != std::to_string(cases)) return finished + " of " + std::to_string(cases) + " cases finished";
  return {};
}

// User CPU time of the whole process so far, in milliseconds.
double UserCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0;
}

void BM_BrivoDownload(benchmark::State& state) {
  for (auto _ : state) {
    testsupport::TempDir base;
    PrepareBase(base.path(), kCases);
    Site().ClearRequests();
    g_failedPages = 0;
    const uint64_t sessionsBefore = db::sqlite::SessionsOpened();
    const uint64_t preparedBefore = db::sqlite::StatementsPrepared();
    const double userBefore = UserCpuMs();
    const auto start = std::chrono::steady_clock::now();
    const int rc = RunDownload(base.path());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.counters["sqlite opens"] = static_cast<double>(db::sqlite::SessionsOpened() - sessionsBefore);
    state.counters["prepares/case"] = static_cast<double>(db::sqlite::StatementsPrepared() - preparedBefore) / kCases;
    // Every thread of the process, the loopback site's included; time in
    // the kernel (I/O) is not counted.
    state.counters["user ms/case"] = (UserCpuMs() - userBefore) / kCases;
    std::string failure = DownloadFailure(rc, base.path(), kCases);
    if (failure.empty() && Site().RequestCount() != static_cast<std::size_t>(kRequestsPerCase * kCases)) {
      failure = std::to_string(Site().RequestCount()) + " requests";
    }
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
  }
  state.counters["cases/s"] =
      benchmark::Counter(static_cast<double>(kCases), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CurlMulti(benchmark::State& state) {
  const std::vector<std::string> urls = CaseUrls(kCases);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = benchpeer::FetchAll(urls, kParallel, false, [](size_t, std::string&&) {}).empty();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!ok) {
      state.SkipWithError("curl transfer failed");
      return;
    }
  }
  state.counters["cases/s"] =
      benchmark::Counter(static_cast<double>(kCases), benchmark::Counter::kIsIterationInvariantRate);
}

// The same cases through the fair peer: same transfers, files and rows,
// without the engine.
void BM_FairPeer(benchmark::State& state) {
  for (auto _ : state) {
    testsupport::TempDir base;
    PrepareBase(base.path(), kCases);
    std::vector<benchpeer::PeerCase> cases;
    for (int i = 1; i <= kCases; ++i) {
      const std::string id = CaseId(i);
      cases.push_back({id,
                       e2e::CaseUrl(kPagePaths[0], id),
                       {e2e::CaseUrl(kPagePaths[1], id), e2e::CaseUrl(kPagePaths[2], id)},
                       e2e::CaseUrl(kPdfPath, id),
                       base.path() + "/Cases/" + id + "/Download/Doc.pdf"});
    }
    const double userBefore = UserCpuMs();
    const auto start = std::chrono::steady_clock::now();
    const std::string failure = benchpeer::RunFairPeer(base.path() + "/Data/Brivo.db", cases, kParallel);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // The same count as ours: what is above it is the engine's own.
    state.counters["user ms/case"] = (UserCpuMs() - userBefore) / kCases;
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
  }
  state.counters["cases/s"] =
      benchmark::Counter(static_cast<double>(kCases), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_BrivoDownload)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FairPeer)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlMulti)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Peak memory ----------------------------------------------------------------------

// Peak resident set of this process in KiB, since its exec. (The rusage of
// a spawned child would also count the parent's pages it shared until then.)
long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

std::string PeakFile(const std::string& base) { return base + "/PeakKb.txt"; }

// The child's side: `init` only makes the base directory; `download` also
// adds the cases and downloads them. Leaves its peak in the base directory;
// exit code 0 on success.
int RunChild(const std::string& mode, const std::string& base, const std::string& baseUrl, int cases) {
  testsupport::FastClock fastClock(kClockSpeed);
  testsupport::ScopedClock clock{fastClock};
  brivo::host::InitBaseDirectory(base);
  int rc = 0;
  if (mode == "download") {
    RegisterPagedServer(baseUrl);
    PrepareBase(base, cases);
    rc = RunDownload(base);
    if (const std::string failure = DownloadFailure(rc, base, cases); !failure.empty()) {
      std::cerr << "download child: " << failure << "\n";
      if (rc == 0) rc = 1;
    }
  }
  std::ofstream(PeakFile(base)) << PeakResidentKb();
  return rc;
}

struct ChildResult {
  bool ok = false;
  long peakKb = 0;
};

// Runs this program in child mode on a base directory of its own.
ChildResult SpawnChild(const std::string& mode, const std::string& base, int cases) {
  std::vector<std::string> args = {"/proc/self/exe", kChildFlag, mode, base, "http://" + Site().HostPort(),
                                   std::to_string(cases)};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) return {};
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return {};
  const std::string peak = testsupport::ReadFileBytes(PeakFile(base));
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0 && !peak.empty(), std::atol(peak.c_str())};
}

void PrintPeakMemory() {
  testsupport::TempDir idle;
  const ChildResult baseline = SpawnChild("init", idle.path(), 0);
  testsupport::TempDir busy;
  Site().ClearRequests();
  const ChildResult download = SpawnChild("download", busy.path(), kMemoryCases);
  const std::size_t requests = Site().RequestCount();
  if (!baseline.ok || !download.ok || requests != static_cast<std::size_t>(kRequestsPerCase * kMemoryCases)) {
    std::printf("peak memory: the child runs failed (init %s, download %s, %zu requests)\n",
                baseline.ok ? "ok" : "failed", download.ok ? "ok" : "failed", requests);
    return;
  }
  const double mib = 1024.0;
  std::printf("peak RSS of brivo download, %d cases: %.1f MiB; init only: %.1f MiB; %.1f KiB per case above it\n",
              kMemoryCases, download.peakKb / mib, baseline.peakKb / mib,
              static_cast<double>(download.peakKb - baseline.peakKb) / kMemoryCases);
}

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  if (argc == 6 && std::string(argv[1]) == kChildFlag) {
    const int rc = RunChild(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    curl_global_cleanup();
    return rc;
  }
  ServeSite();
  RegisterPagedServer("http://" + Site().HostPort());
  benchsupport::RatioReporter reporter(benchsupport::RatioReporter::Measure::Wall);
  bool ran = false;
  {
    testsupport::FastClock fastClock(kClockSpeed);
    testsupport::ScopedClock clock{fastClock};
    ran = benchsupport::RunBenchmarks(argc, argv, reporter);
  }
  if (ran) {
    const double ours = reporter.TimeOf(kOurs);
    const double fair = reporter.TimeOf(kFairPeer);
    const double peer = reporter.TimeOf(kPeer);
    if (ours > 0 && fair > 0) {
      std::printf(
          "cases/s ours/fair peer (libcurl multi, %d transfers at a time, same files synced, same row per case "
          "in SQLite): %.3f; %.0f vs %.0f cases/s\n",
          kParallel, fair / ours, kCases * 1000.0 / ours, kCases * 1000.0 / fair);
    }
    if (ours > 0 && peer > 0) {
      std::printf("cases/s ours/curl (libcurl multi, %d transfers at a time, bodies dropped): %.3f; %.0f vs %.0f cases/s\n",
                  kParallel, peer / ours, kCases * 1000.0 / ours, kCases * 1000.0 / peer);
    }
    PrintPeakMemory();
  }
  curl_global_cleanup();
  return ran ? 0 : 1;
}
