// The claim's check of large colour scans, as the host runs it in
// brivo-check (spawn, bounds, every page read to its end), against
// libtiff's own full read of the same file in process (TIFFReadEncodedStrip
// over every strip of every page): a 50-page A4 600-dpi JPEG-in-TIFF in
// strips of 16 rows, as scanners write it, and 10 such pages each in one
// strip, which the check reads a row at a time to hold no page whole.
// Prints the time ratio checker / libtiff and the pages a second of each;
// each benchmark counts the minor page faults and system time a page.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/check_runs.h"
#include "bench/scan_pages.h"

namespace {

using benchsupport::CheckInChecker;
using benchsupport::ReadEveryStrip;

constexpr int kStripPages = 50;
constexpr int kOneStripPages = 10;

struct Fixture {
  benchsupport::RunFolder folder{"bench_scan_check"};
  std::string strips = folder.Path("scan50.tif");               // kStripPages pages in strips of 16 rows
  std::string oneStrip = folder.Path("scan10-one-strip.tif");  // kOneStripPages pages in one strip each
};

Fixture& Files() {
  static Fixture f;
  return f;
}

void MakeFixture() {
  benchsupport::WriteColourScan(Files().strips, kStripPages, 16);
  benchsupport::WriteColourScan(Files().oneStrip, kOneStripPages, 0);
}

void Silence(const char*, const char*, va_list) {}

// Minor page faults and system time, of this process or of its waited-for
// children: where memory handed back and taken again per strip shows.
struct Usage {
  double faults = 0;
  double systemSeconds = 0;
};

Usage UsageOf(int who) {
  rusage use{};
  ::getrusage(who, &use);
  return {static_cast<double>(use.ru_minflt), use.ru_stime.tv_sec + use.ru_stime.tv_usec / 1e6};
}

// Wall time of work, with the faults and system time a page it cost in
// who (RUSAGE_SELF or RUSAGE_CHILDREN).
template <class F>
void Timed(benchmark::State& state, int who, int pages, F&& work) {
  const Usage before = UsageOf(who);
  benchsupport::TimedByHand(state, work);
  if (state.error_occurred()) return;
  const Usage after = UsageOf(who);
  const double read = static_cast<double>(state.iterations()) * pages;
  state.counters["faults_per_page"] = (after.faults - before.faults) / read;
  state.counters["sys_ms_per_page"] = (after.systemSeconds - before.systemSeconds) * 1000 / read;
}

void BM_Scan50_Checker(benchmark::State& state) {
  Timed(state, RUSAGE_CHILDREN, kStripPages, [] { return CheckInChecker(Files().strips); });
}
BENCHMARK(BM_Scan50_Checker)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Scan50_Libtiff(benchmark::State& state) {
  Timed(state, RUSAGE_SELF, kStripPages, [] { return ReadEveryStrip(Files().strips) == kStripPages; });
}
BENCHMARK(BM_Scan50_Libtiff)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneStrip10_Checker(benchmark::State& state) {
  Timed(state, RUSAGE_CHILDREN, kOneStripPages, [] { return CheckInChecker(Files().oneStrip); });
}
BENCHMARK(BM_OneStrip10_Checker)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneStrip10_Libtiff(benchmark::State& state) {
  Timed(state, RUSAGE_SELF, kOneStripPages, [] { return ReadEveryStrip(Files().oneStrip) == kOneStripPages; });
}
BENCHMARK(BM_OneStrip10_Libtiff)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void PrintRatio(const benchsupport::RatioReporter& r, const char* what, const char* ours, const char* theirs,
                int pages) {
  const double a = r.TimeOf(ours);
  const double b = r.TimeOf(theirs);
  if (a <= 0 || b <= 0) return;
  std::printf("time ratio checker/libtiff (%s): %.3f; pages a second: checker %.1f, libtiff %.1f\n", what, a / b,
              pages * 1000.0 / a, pages * 1000.0 / b);
}

}  // namespace

int main(int argc, char** argv) {
  // The checks' verdicts are their exit statuses.
  std::signal(SIGCHLD, SIG_DFL);
  TIFFSetWarningHandler(Silence);
  MakeFixture();
  // Both sides must do the same job: every page read, and the check passes.
  const Fixture& f = Files();
  if (!CheckInChecker(f.strips) || !CheckInChecker(f.oneStrip) || ReadEveryStrip(f.strips) != kStripPages ||
      ReadEveryStrip(f.oneStrip) != kOneStripPages) {
    std::fprintf(stderr, "bench_scan_check: the scans do not pass the check or libtiff's read\n");
    return 1;
  }
  // Wall-clock time: the check runs as a child process.
  benchsupport::RatioReporter reporter(benchsupport::RatioReporter::Measure::Wall);
  if (!benchsupport::RunBenchmarks(argc, argv, reporter)) return 1;
  PrintRatio(reporter, "50 A4 600-dpi colour JPEG pages in strips of 16 rows", "BM_Scan50_Checker",
             "BM_Scan50_Libtiff", kStripPages);
  PrintRatio(reporter, "10 such pages in one strip each", "BM_OneStrip10_Checker", "BM_OneStrip10_Libtiff",
             kOneStripPages);
  return 0;
}
