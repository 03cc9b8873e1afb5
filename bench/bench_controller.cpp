// The download engine's scheduling overhead alone: cases run through the
// real controller and workers against site adapters that do no I/O and
// finish each case at once. A clock that only moves when told lets the
// adapters' one-second start timers fire without a real second passing.
// Also prints the resident memory each worker thread costs.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bll/enums.h"
#include "common/clock.h"
#include "engine/controller/case_status_store.h"
#include "engine/controller/download_host.h"
#include "engine/controller/ip_download_controller.h"
#include "engine/controller/register_classes.h"
#include "engine/controller/server_prog_id.h"
#include "engine/controller/site_server.h"
#include "engine/runtime/adapter_state.h"
#include "engine/timers/fire_once_timers.h"
#include "platform/apartment/scoped_apartment.h"
#include "platform/apartment/thread_host.h"
#include "platform/apartment/thread_id.h"
#include "platform/com/class_registry.h"
#include "tests/support/stub_site_server.h"

namespace {

constexpr int32_t kBits = brivo::wtDownBasicInf | brivo::wtDownDoc;

// Stands still until moved; Sleep moves it at once.
class StepClock : public korm::Clock {
 public:
  std::chrono::system_clock::time_point Now() const override {
    std::lock_guard lock(mutex_);
    return start_ + std::chrono::milliseconds(ticks_);
  }
  std::chrono::steady_clock::time_point Monotonic() const override {
    std::lock_guard lock(mutex_);
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ticks_));
  }
  uint32_t TickCount() const override {
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(ticks_);
  }
  void Sleep(std::chrono::milliseconds duration) override { Advance(duration); }
  void Advance(std::chrono::milliseconds duration) {
    std::lock_guard lock(mutex_);
    ticks_ += static_cast<uint64_t>(duration.count());
  }

 private:
  mutable std::mutex mutex_;
  std::chrono::system_clock::time_point start_ = std::chrono::system_clock::now();
  uint64_t ticks_ = 0;
};

class ScopedStepClock {
 public:
  ScopedStepClock() { korm::SetCurrentClock(&clock_); }
  ~ScopedStepClock() { korm::SetCurrentClock(nullptr); }
  ScopedStepClock(const ScopedStepClock&) = delete;
  ScopedStepClock& operator=(const ScopedStepClock&) = delete;
  StepClock& clock() { return clock_; }

 private:
  StepClock clock_;
};

// Counts the host calls; the controller makes them on the host thread only.
class CountingHost : public brivo::DownloadHost {
 public:
  void UpdateIP(const std::string&) override { ++updates; }
  void IPStausChanged(const std::string&, const std::string&) override { ++statuses; }
  std::size_t updates = 0;
  std::size_t statuses = 0;
};

class MemoryStore : public brivo::CaseStatusStore {
 public:
  std::string GuidLiteral(const std::string& value) override { return "'" + value + "'"; }
  void ExecuteSql(const std::string&) override {}
  bool SaveStatus(const std::string&, const std::string&, const std::optional<std::string>&) override { return true; }
  std::string MaxThreads(int32_t lngSite) override {
    const auto it = maxThreads.find(lngSite);
    if (it == maxThreads.end()) com::Raise(com::kErrObjectNotSet, "MemoryStore");
    return it->second;
  }
  std::map<int32_t, std::string> maxThreads;
};

std::atomic<std::size_t> g_finished{0};

// An adapter that reports the case's status and then its end, at once.
class InstantAdapter : public testsupport::StubSiteServer {
 public:
  std::string TypeName() const override { return "clsInstantServer"; }
  int32_t Init(apt::Proxy controller, const std::string&, const std::string&, const std::string&, const std::string&,
               const std::string&, const std::string&, const std::string&) override {
    controller_ = std::move(controller);
    return apt::CurrentThreadId();
  }
  void BeginWork(int32_t lngSite, const std::string& strIPID, int32_t lngWorkType, apt::Proxy) override {
    site_ = lngSite;
    id_ = strIPID;
    workType_ = lngWorkType;
    brivo::FireOnceTimers::AddTimer(shared_from_this(), 1000);
  }
  void DoWork() override {
    auto report = [&](int32_t ret, int32_t workType, const std::string& status) {
      controller_.Call<brivo::clsReportTarget>(
          [&](brivo::clsReportTarget& t) { t.Report(site_, id_, ret, workType, status); });
      return workType;
    };
    const int32_t answer = report(0, brivo::wtReportStatus, "WN");
    const bool stopped = answer == 0 || answer == brivo::wtStopWork;
    report(stopped ? 0 : (workType_ & brivo::wtGetOneIPAll), workType_, "");
    g_finished.fetch_add(1, std::memory_order_relaxed);
  }
  bool DownBasicInf(int32_t) override { return true; }
  bool DownAbstractPic(int32_t) override { return true; }
  bool DownLawStatus(int32_t) override { return true; }
  bool DownPatentFamily(int32_t) override { return true; }
  bool DownDownPatentCiting(int32_t) override { return true; }
  bool DownDoc(int32_t) override { return true; }
  bool DownDocFrontPage(int32_t) override { return true; }

 private:
  apt::Proxy controller_;
  int32_t site_ = 0;
  std::string id_;
  int32_t workType_ = 0;
};

void RegisterInstantAdapters(const std::vector<int32_t>& sites) {
  for (int32_t site : sites) {
    const std::string progId = brivo::modCommon::GetServerProgID(site);
    if (progId.empty()) {
      std::fprintf(stderr, "site %d has no adapter ProgID\n", site);
      std::abort();
    }
    com::ClassRegistry::Instance().Register(progId, [] { return std::make_shared<InstantAdapter>(); });
  }
}

// A scratch base directory for the controller's log files, configured as
// shipped (release log level): debug lines, each written and synced to disk
// under one lock, would be what is measured otherwise.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_controller.XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    std::filesystem::create_directories(path_ / "Config");
    std::ofstream(path_ / "Config" / "App.xml") << "<?xml version=\"1.0\"?><Config LangCode=\"en-US\" LogLevel=\"15\"/>";
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// The host thread with a controller over sites, each with so many workers.
class Engine {
 public:
  Engine(const std::vector<int32_t>& sites, int workersPerSite) : sites_(sites) {
    brivo::ResetThreadAdapterState();
    brivo::RegisterControllerClasses();
    RegisterInstantAdapters(sites);
    for (int32_t site : sites) store_->maxThreads[site] = std::to_string(workersPerSite);
    controller_->SetStore(store_);
    controller_->Init(host_, dir_.path(), "App", dir_.path(), "u1", "en-US", "", "");
  }
  ~Engine() {
    controller_->EndWork();
    controller_.reset();
    apt::ThreadHost::JoinAll(std::chrono::seconds(10));
    brivo::ResetThreadAdapterState();
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Starts cases spread evenly over the sites and runs the host loop until
  // every one was handed out and ended. False when they did not end.
  bool RunCases(std::size_t count) {
    auto dic = com::Dictionary::Create();
    for (std::size_t i = 0; i < count; ++i) {
      const int32_t site = sites_[i % sites_.size()];
      dic->Add(com::Variant("case-" + std::to_string(next_++)), com::Variant(site));
    }
    const std::size_t target = host_->updates + 2 * count;  // handed out, then ended
    controller_->StartDownload(dic, kBits);
    return Pump([&] { return host_->updates >= target; });
  }

 private:
  template <class Pred>
  bool Pump(Pred done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      apartment_.apartment().RunOnce();
      if (done()) return true;
      // Past any armed start timer; the other apartments poll the clock.
      clock_.clock().Advance(std::chrono::milliseconds(1000));
      std::this_thread::yield();
    }
    return done();
  }

  std::vector<int32_t> sites_;
  std::size_t next_ = 0;
  ScratchDir dir_;
  ScopedStepClock clock_;
  apt::ScopedApartment apartment_;
  std::shared_ptr<CountingHost> host_ = std::make_shared<CountingHost>();
  std::shared_ptr<MemoryStore> store_ = std::make_shared<MemoryStore>();
  std::shared_ptr<brivo::clsIPDownloadController> controller_ = std::make_shared<brivo::clsIPDownloadController>();
};

// Args: cases per batch, sites, workers per site.
void BM_ControllerCases(benchmark::State& state) {
  const auto cases = static_cast<std::size_t>(state.range(0));
  // Sites with an adapter ProgID.
  static const std::vector<int32_t> kSites = {
      static_cast<int32_t>(brivo::SiteEnum::SIPO), static_cast<int32_t>(brivo::SiteEnum::PSS),
      static_cast<int32_t>(brivo::SiteEnum::CNIPR), static_cast<int32_t>(brivo::SiteEnum::CNIPRV1)};
  const std::vector<int32_t> sites(kSites.begin(), kSites.begin() + state.range(1));
  Engine engine(sites, static_cast<int>(state.range(2)));
  // Creates the workers and their adapters before the timing.
  if (!engine.RunCases(sites.size() * static_cast<std::size_t>(state.range(2)))) {
    state.SkipWithError("warm-up cases did not end");
    return;
  }
  for (auto _ : state) {
    if (!engine.RunCases(cases)) {
      state.SkipWithError("cases did not end");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * cases));
  state.counters["cases/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * cases), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ControllerCases)
    ->Args({1000, 2, 4})
    ->Args({1000, 1, 1})
    ->Args({1000, 4, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// VmRSS of the process in kB.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// Resident memory per worker: workers created by ProgID, each on a thread of its own.
void PrintWorkerMemory(int count) {
  brivo::RegisterControllerClasses();
  ScopedStepClock clock;
  {
    // One worker first, so lazily built shared state is not charged to the rest.
    apt::ThreadHost first;
    first.Create("BrivoServer.clsWorkerController");
    const long before = ResidentKb();
    std::vector<std::unique_ptr<apt::ThreadHost>> workers;
    for (int i = 0; i < count; ++i) {
      workers.push_back(std::make_unique<apt::ThreadHost>());
      workers.back()->Create("BrivoServer.clsWorkerController");
    }
    const long after = ResidentKb();
    std::printf("worker threads: %d, VmRSS %ld kB -> %ld kB, %.1f kB per worker thread\n", count, before, after,
                static_cast<double>(after - before) / count);
  }
  apt::ThreadHost::JoinAll(std::chrono::seconds(10));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PrintWorkerMemory(200);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
