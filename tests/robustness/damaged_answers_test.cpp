// Every site adapter against damaged copies of its own site's answers: a
// case is downloaded in process on the fast clock while the loopback site
// damages one reply in two (the same ones on every run), and afterwards the
// case has ended, the adapter asked for no more than a bounded number of
// pages, and no file status claims a file that is not there or does not
// open. A sanitizer report or a crash fails the whole suite.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/case_status.h"
#include "platform/pdf/toolkit.h"
#include "tests/robustness/damaged_answers.h"
#include "tests/robustness/site_runs.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fast_clock.h"

namespace robustness {
namespace {

namespace fs = std::filesystem;
using testsupport::RecordedRequest;
using testsupport::Reply;

// The walks' page bound while damaged numbers are read.
constexpr int kPageBound = 5;
// Each failing request may be tried this often by the engine.
constexpr std::size_t kAttempts = 4;
// Real time after which a run counts as hanging (an undamaged one takes seconds).
constexpr std::chrono::seconds kRunLimit{60};

// Known failures that other work mends: (adapter class, damage name) ->
// why. Each entry is checked to still fail, so a mended one shows up and
// must leave the table.
const std::map<std::pair<std::string, std::string>, std::string>& ExpectedFailures() {
  static const std::map<std::pair<std::string, std::string>, std::string> expected = {
  };
  return expected;
}

// The replies of a run: counted, damaged where the seed says so, and
// when the count passes the bound the run is stopped as Ctrl-C stops it.
class DamagingSite {
 public:
  DamagingSite(const Damage* damage, std::string seed, std::size_t bound)
      : damage_(damage), seed_(std::move(seed)), bound_(bound) {}

  Reply operator()(const RecordedRequest& request, Reply reply) {
    if (++count_ > bound_) Stop();
    if (!damage_) return reply;
    if (SeedOf(seed_, request.method, request.target) % 2 != 0) return reply;
    if (damage_->textOnly && !IsTextReply(reply)) return reply;
    std::mt19937 random(SeedOf(seed_, request.method, request.target + "#bytes"));
    damage_->apply(request, reply, random);
    return reply;
  }
  bool Stopped() const { return stopped_; }
  // Pauses the run once, as Ctrl-C does.
  void Stop() {
    if (!stopped_.exchange(true)) ::kill(::getpid(), SIGTERM);
  }

 private:
  const Damage* damage_;
  std::string seed_;
  std::size_t bound_;
  std::atomic<std::size_t> count_{0};
  std::atomic<bool> stopped_{false};
};

struct Outcome {
  std::string status;  // DownloadStatusID
  std::size_t requests = 0;
  bool stopped = false;
  std::vector<std::string> faults;  // what went wrong, empty when nothing did
  std::string output;
};

std::string FileOf(const std::string& base, const std::string& id, const std::string& name) {
  const fs::path folder = fs::path(base) / "Cases";
  if (!fs::exists(folder)) return {};
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().generic_string().find(id) != std::string::npos && entry.path().filename() == name)
      return entry.path().string();
  return {};
}

// What the file statuses claim, checked against the case's files.
void CheckClaims(const SiteRun& run, const std::string& id, std::vector<std::string>& faults) {
  const struct {
    const char* column;
    const char* file;
  } claims[] = {{"DocStatusID", "Doc.pdf"}, {"DocFStatusID", "DocFrontPage.pdf"}, {"APicStatusID", "AbstractPic.jpg"}};
  for (const auto& claim : claims) {
    if (run.Query(std::string("SELECT ") + claim.column + " FROM CaseInfo WHERE ID = '" + id + "'") != "1") continue;
    const std::string path = FileOf(run.base, id, claim.file);
    if (path.empty() || fs::file_size(path) == 0) {
      faults.push_back(std::string(claim.column) + " is 1 but " + claim.file + " is missing or empty");
      continue;
    }
    if (!path.ends_with(".pdf")) continue;
    try {
      pdf::PdfToolkit toolkit;
      toolkit.LoadFromFile(path);
      if (toolkit.PageCount() < 1) faults.push_back(std::string(claim.file) + " has no pages");
    } catch (const std::exception& e) {
      faults.push_back(std::string(claim.column) + " is 1 but " + claim.file + " does not open: " + e.what());
    }
  }
}

Outcome Download(const SiteCase& site, const Damage* damage, const std::string& seed, std::size_t bound) {
  Outcome o;
  SiteRun run;
  const std::string id = site.prepare(run);
  if (run.Query("SELECT COUNT(*) FROM CaseInfo") != "1") o.faults.push_back("the run's base holds other cases");
  run.Exec("UPDATE SystemConfig SET Value = '" + std::to_string(kPageBound) + "' WHERE NameE = 'ListPageBound'");
  run.site.ClearRequests();
  run.ops.ClearRequests();
  auto damaging = std::make_shared<DamagingSite>(damage, seed, bound);
  const auto filter = [damaging](const RecordedRequest& q, Reply r) { return (*damaging)(q, std::move(r)); };
  run.site.SetReplyFilter(filter);
  run.ops.SetReplyFilter(filter);
  // A run that makes no more requests and never ends is paused after a while.
  bool late = false;
  std::jthread watchdog([&](std::stop_token stop) {
    std::mutex m;
    std::unique_lock lock(m);
    if (!std::condition_variable_any().wait_for(lock, stop, kRunLimit, [&] { return stop.stop_requested(); })) {
      late = true;
      damaging->Stop();
    }
  });
  try {
    run.Brivo({"download", id, "--items", site.items}, o.output);
  } catch (const std::exception& e) {
    o.faults.push_back(std::string("brivo download raised: ") + e.what());
  }
  watchdog.request_stop();
  watchdog.join();
  if (late) o.faults.push_back("did not end within " + std::to_string(kRunLimit.count()) + " s");
  run.site.SetReplyFilter({});
  run.ops.SetReplyFilter({});
  o.requests = run.site.RequestCount() + run.ops.RequestCount();
  o.stopped = damaging->Stopped();
  o.status = run.Query("SELECT DownloadStatusID FROM CaseInfo WHERE ID = '" + id + "'");
  if (o.stopped && !late) o.faults.push_back("more than " + std::to_string(bound) + " requests: stopped");
  if (!brivo::host::IsFinalStatus(o.status)) o.faults.push_back("left in status " + o.status);
  CheckClaims(run, id, o.faults);
  return o;
}

std::string Joined(const std::vector<std::string>& faults) {
  std::string text;
  for (const auto& f : faults) text += (text.empty() ? "" : "; ") + f;
  return text;
}

// A site's run of damages: every damage when ROBUSTNESS_ALL is set (the
// long run), else kPerSite of them in turn, so that the suite's run stays
// short while each damage still meets several sites.
constexpr std::size_t kPerSite = 3;

std::vector<const Damage*> DamagesFor(std::size_t siteIndex) {
  std::vector<const Damage*> chosen;
  const auto& all = Damages();
  if (std::getenv("ROBUSTNESS_ALL")) {
    for (const Damage& d : all) chosen.push_back(&d);
    return chosen;
  }
  for (std::size_t k = 0; k < kPerSite; ++k) chosen.push_back(&all[(siteIndex * kPerSite + k) % all.size()]);
  return chosen;
}

// ROBUSTNESS_SITE=clsA,clsB runs those adapters only, to look into a finding.
bool Chosen(const std::string& className) {
  const char* only = std::getenv("ROBUSTNESS_SITE");
  return !only || ("," + std::string(only) + ",").find("," + className + ",") != std::string::npos;
}

TEST(DamagedSiteAnswers, EveryAdapterEndsWithinItsBoundAndClaimsOnlyRealFiles) {
  testsupport::FastClock fast{50};
  testsupport::ScopedClock scoped{fast};
  std::size_t sites = 0;
  for (std::size_t index = 0; index < SiteCases().size(); ++index) {
    const SiteCase& site = SiteCases()[index];
    if (!Chosen(site.className)) continue;
    ++sites;
    SCOPED_TRACE(site.className);
    const Outcome plain = Download(site, nullptr, "", 1000);
    if (plain.status != "8" || !plain.faults.empty()) {
      ADD_FAILURE() << "the undamaged case does not finish: " << Joined(plain.faults) << "\n" << plain.output;
      continue;
    }
    // Every request of the undamaged case may fail and be tried again, and
    // each damaged number may open the walks up to their bound.
    const std::size_t bound = kAttempts * (plain.requests + 2 * kPageBound);
    for (const Damage* damage : DamagesFor(index)) {
      const std::string seed = std::string(site.className) + "/" + damage->name;
      const Outcome o = Download(site, damage, seed, bound);
      std::printf("%s / %s: %zu requests (bound %zu), status %s\n", site.className, damage->name, o.requests, bound,
                  o.status.c_str());
      std::fflush(stdout);
      const auto expected = ExpectedFailures().find({site.className, damage->name});
      if (expected != ExpectedFailures().end()) {
        EXPECT_FALSE(o.faults.empty()) << site.className << " / " << damage->name
                                       << " no longer fails: take it out of the expected failures";
        continue;
      }
      EXPECT_TRUE(o.faults.empty()) << site.className << " / " << damage->name << " (seed \"" << seed << "\", "
                                    << o.requests << " requests, status " << o.status << "): " << Joined(o.faults);
    }
  }
  EXPECT_EQ(sites, std::getenv("ROBUSTNESS_SITE") ? sites : SiteCases().size());
  EXPECT_EQ(SiteCases().size(), 24u);
}

}  // namespace
}  // namespace robustness
