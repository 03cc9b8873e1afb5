// The download's watchdog gives up only when nothing moves at all.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "host/progress_host.h"

namespace {

TEST(ProgressStall, QuietChecksTellMovingFromStuck) {
  std::map<std::string, std::string> status{{"A", "0"}, {"B", "0"}, {"C", "0"}};
  std::ostringstream out;
  brivo::host::ProgressHost host(out, false, [&](const std::string& id) { return status[id]; }, [] {});
  for (const auto& [id, s] : status) host.Expect(id);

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

}  // namespace
