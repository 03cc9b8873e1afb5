#pragma once
// A console reporter that also keeps each benchmark's CPU time per iteration
// (the median when repetitions are asked for), so a program can print the
// ratio of our code against its peer measured in the same run.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace benchsupport {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // CPU time by default; wall-clock time where the peer runs as a child
  // process, whose CPU time this process does not see.
  enum class Measure { Cpu, Wall };

  // Colour only on a terminal, so piped output stays plain.
  explicit RatioReporter(Measure measure = Measure::Cpu)
      : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), measure_(measure) {}

  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = TimeOfRun(run);
      } else {
        auto& [sum, count] = iterations_[name];
        sum += TimeOfRun(run);
        ++count;
      }
    }
  }

  // CPU time per iteration of the named benchmark; 0 when it did not run.
  double TimeOf(const std::string& name) const {
    if (auto it = medians_.find(name); it != medians_.end()) return it->second;
    if (auto it = iterations_.find(name); it != iterations_.end() && it->second.second > 0) {
      return it->second.first / it->second.second;
    }
    return 0;
  }

 private:
  double TimeOfRun(const Run& run) const {
    return measure_ == Measure::Cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
  }

  Measure measure_;
  std::map<std::string, double> medians_;
  std::map<std::string, std::pair<double, int>> iterations_;
};

// Runs every registered benchmark through the reporter; false when the
// command line held arguments the library does not know.
inline bool RunBenchmarks(int argc, char** argv, RatioReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

// Times each iteration of work by hand (for UseManualTime), so a child
// process's run counts; a run that fails ends the benchmark with an error.
template <class F>
void TimedByHand(benchmark::State& state, F&& work) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!work()) {
      state.SkipWithError("the run failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

// Prints "time ratio ours/PEER (WHAT): R" once both benchmarks ran.
inline void PrintRatio(const RatioReporter& r, const char* peer, const char* what, const char* ours,
                       const char* theirs) {
  const double a = r.TimeOf(ours);
  const double b = r.TimeOf(theirs);
  if (a > 0 && b > 0) std::printf("time ratio ours/%s (%s): %.3f\n", peer, what, a / b);
}

}  // namespace benchsupport
