// The download's watchdog gives up only when nothing moves at all.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>
#include <sstream>

#include "host/progress_host.h"
#include "platform/com/error.h"
#include "platform/db/errors.h"

namespace {

using brivo::host::CaseStatuses;

// The host's reader of states over a reader of one case's, counting the reads.
std::function<CaseStatuses(const std::vector<std::string>&)> EachOf(std::function<std::string(const std::string&)> one,
                                                                    int* reads = nullptr) {
  return [one = std::move(one), reads](const std::vector<std::string>& ids) {
    if (reads) ++*reads;
    CaseStatuses statuses;
    for (const std::string& id : ids) statuses[id] = one(id);
    return statuses;
  };
}

TEST(ProgressStall, QuietChecksTellMovingFromStuck) {
  std::map<std::string, std::string> status{{"A", "0"}, {"B", "0"}, {"C", "0"}};
  std::ostringstream out;
  brivo::host::ProgressHost host(out, false, EachOf([&](const std::string& id) { return status[id]; }), [] {});
  for (const auto& [id, s] : status) host.Expect(id);
  host.SetStallFloor(std::chrono::steady_clock::duration::zero());

  // Workers between a case's final save and its final report: no report
  // arrived, the rest still wait, but a case became final.
  status["A"] = "8";
  EXPECT_FALSE(host.Stalled());
  // A case being downloaded is progress too.
  status["B"] = "2";
  EXPECT_FALSE(host.Stalled());
  // A report in the interval is progress.
  host.IPStausChanged("B", "working");
  EXPECT_FALSE(host.Stalled());
  // Nothing reported, nothing new final, nothing downloading: stuck.
  status["B"] = "0";
  EXPECT_TRUE(host.Stalled());
  EXPECT_EQ(host.Unfinished(), (std::vector<std::string>{"B", "C"}));
}

// A database that stops answering (a server restart) is waited for once,
// neither a final state nor a stall; one that never answers again is a
// stall, not a run that waits for ever.
TEST(ProgressStall, ADatabaseThatStopsAnsweringIsAStallOnlyWhenItStaysAway) {
  bool away = false;
  int failedReads = 0;
  std::ostringstream out;
  brivo::host::ProgressHost host(
      out, false, EachOf([&](const std::string&) {
        if (away) com::Raise(db::kErrUnspecified, "test", "Can't connect to server");
        return std::string("0");
      }),
      [] {});
  host.OnReadFailed([&] { ++failedReads; });
  host.Expect("A");
  host.SetStallFloor(std::chrono::steady_clock::duration::zero());
  away = true;
  EXPECT_FALSE(host.Stalled());
  EXPECT_GT(failedReads, 0);
  EXPECT_EQ(host.Unfinished(), std::vector<std::string>{"A"});
  EXPECT_TRUE(host.Stalled());
  // Back again: a read that answers is a look like any other.
  away = false;
  EXPECT_TRUE(host.Stalled());
}

TEST(ProgressStall, ASlowMachineIsNotAStuckEngine) {
  std::ostringstream out;
  brivo::host::ProgressHost host(out, false, EachOf([](const std::string&) { return std::string("0"); }), [] {});
  host.Expect("A");
  host.SetStallFloor(std::chrono::hours(1));
  // Quiet on the engine's clock, but not for long in real time.
  EXPECT_FALSE(host.Stalled());
  EXPECT_FALSE(host.Stalled());
}

// A look costs one read whatever the number of cases (a frozen server costs
// one read time-out, not one per case), and a failed one calls for the run's
// hold once.
TEST(ProgressStall, ALookCostsOneReadForAllCases) {
  bool away = false;
  int reads = 0;
  int failedReads = 0;
  std::ostringstream out;
  brivo::host::ProgressHost host(
      out, false, EachOf(
                      [&](const std::string&) {
                        if (away) com::Raise(db::kErrUnspecified, "test", "Lost connection to server during query");
                        return std::string("0");
                      },
                      &reads),
      [] {});
  host.OnReadFailed([&] { ++failedReads; });
  for (int n = 0; n < 12; ++n) host.Expect("C" + std::to_string(n));
  host.CheckAll();
  EXPECT_EQ(reads, 1);
  // Moved a moment ago: quiet, but not yet for the stall floor.
  host.SetStallFloor(std::chrono::hours(1));
  host.IPStausChanged("C1", "working");
  EXPECT_FALSE(host.Stalled());
  EXPECT_EQ(reads, 1);
  away = true;
  EXPECT_FALSE(host.Stalled());
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(failedReads, 1);
  // Failed again: the server stays away, a stall.
  host.SetStallFloor(std::chrono::steady_clock::duration::zero());
  EXPECT_TRUE(host.Stalled());
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(failedReads, 2);
}

}  // namespace
