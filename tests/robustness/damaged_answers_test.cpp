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
#include <filesystem>
#include <map>
#include <random>
#include <string>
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

// Known failures that other work mends: (adapter class, damage name) ->
// why. Each entry is checked to still fail, so a mended one shows up and
// must leave the table.
const std::map<std::pair<std::string, std::string>, std::string>& ExpectedFailures() {
  static const std::map<std::pair<std::string, std::string>, std::string> expected = {};
  return expected;
}

// The replies of a run: counted, damaged where the seed says so, and
// when the count passes the bound the run is stopped as Ctrl-C stops it.
class DamagingSite {
 public:
  DamagingSite(const Damage* damage, std::string seed, std::size_t bound)
      : damage_(damage), seed_(std::move(seed)), bound_(bound) {}

  Reply operator()(const RecordedRequest& request, Reply reply) {
    if (++count_ > bound_ && !stopped_.exchange(true)) ::kill(::getpid(), SIGTERM);
    if (!damage_) return reply;
    if (SeedOf(seed_, request.method, request.target) % 2 != 0) return reply;
    if (damage_->textOnly && !IsTextReply(reply)) return reply;
    std::mt19937 random(SeedOf(seed_, request.method, request.target + "#bytes"));
    damage_->apply(request, reply, random);
    return reply;
  }
  bool Stopped() const { return stopped_; }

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
  run.Exec("UPDATE SystemConfig SET Value = '" + std::to_string(kPageBound) + "' WHERE NameE = 'ListPageBound'");
  run.site.ClearRequests();
  run.ops.ClearRequests();
  auto damaging = std::make_shared<DamagingSite>(damage, seed, bound);
  const auto filter = [damaging](const RecordedRequest& q, Reply r) { return (*damaging)(q, std::move(r)); };
  run.site.SetReplyFilter(filter);
  run.ops.SetReplyFilter(filter);
  try {
    run.Brivo({"download", id, "--items", site.items}, o.output);
  } catch (const std::exception& e) {
    o.faults.push_back(std::string("brivo download raised: ") + e.what());
  }
  run.site.SetReplyFilter({});
  run.ops.SetReplyFilter({});
  o.requests = run.site.RequestCount() + run.ops.RequestCount();
  o.stopped = damaging->Stopped();
  o.status = run.Query("SELECT DownloadStatusID FROM CaseInfo WHERE ID = '" + id + "'");
  if (o.stopped) o.faults.push_back("more than " + std::to_string(bound) + " requests: stopped");
  if (!brivo::host::IsFinalStatus(o.status)) o.faults.push_back("left in status " + o.status);
  CheckClaims(run, id, o.faults);
  return o;
}

std::string Joined(const std::vector<std::string>& faults) {
  std::string text;
  for (const auto& f : faults) text += (text.empty() ? "" : "; ") + f;
  return text;
}

TEST(DamagedSiteAnswers, EveryAdapterEndsWithinItsBoundAndClaimsOnlyRealFiles) {
  testsupport::FastClock fast{50};
  testsupport::ScopedClock scoped{fast};
  const char* only = std::getenv("ROBUSTNESS_SITE");  // one adapter class, to look into a finding
  std::size_t sites = 0;
  for (const SiteCase& site : SiteCases()) {
    if (only && site.className != std::string(only)) continue;
    ++sites;
    SCOPED_TRACE(site.className);
    const Outcome plain = Download(site, nullptr, "", 1000);
    ASSERT_EQ(plain.status, "8") << "the undamaged case does not finish: " << Joined(plain.faults) << "\n"
                                 << plain.output;
    ASSERT_TRUE(plain.faults.empty()) << Joined(plain.faults);
    // Every request of the undamaged case may fail and be tried again, and
    // each damaged number may open the walks up to their bound.
    const std::size_t bound = kAttempts * (plain.requests + 2 * kPageBound);
    for (const Damage& damage : Damages()) {
      const std::string seed = std::string(site.className) + "/" + damage.name;
      const Outcome o = Download(site, &damage, seed, bound);
      const auto expected = ExpectedFailures().find({site.className, damage.name});
      if (expected != ExpectedFailures().end()) {
        EXPECT_FALSE(o.faults.empty()) << site.className << " / " << damage.name
                                       << " no longer fails: take it out of the expected failures";
        continue;
      }
      EXPECT_TRUE(o.faults.empty()) << site.className << " / " << damage.name << " (seed \"" << seed
                                    << "\", " << o.requests << " requests, status " << o.status
                                    << "): " << Joined(o.faults);
    }
  }
  EXPECT_EQ(sites, only ? 1u : 24u);
}

}  // namespace
}  // namespace robustness
