// The claim's check of Deflate colour scans, as the host runs it in
// brivo-check (spawn, bounds, every strip inflated to its stream's end and
// its Adler-32 checked), against libtiff's own full read of the same file
// in process (TIFFReadEncodedStrip over every strip of every page, which
// inflates a whole strip with libdeflate and never reads the checksum of
// a stream that holds more than its rows): 5 A4 600-dpi RGB pages in
// strips of 16 rows, and 2 such pages each in one strip, which the check
// inflates a piece at a time to hold no page whole. Prints the time ratio
// checker / libtiff and the peak resident memory of each, each measured in
// a process of its own.

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/ratio_reporter.h"
#include "bench/check_runs.h"
#include "bench/scan_pages.h"

namespace {

using benchsupport::CheckInChecker;
using benchsupport::ReadEveryStrip;

constexpr int kStripPages = 5;
constexpr int kOneStripPages = 2;

struct Fixture {
  benchsupport::RunFolder folder{"bench_deflate_scan_check"};
  std::string strips = folder.Path("deflate5.tif");                 // kStripPages pages in strips of 16 rows
  std::string oneStrip = folder.Path("deflate2-one-strip.tif");    // kOneStripPages pages in one strip each
};

Fixture& Files() {
  static Fixture f;
  return f;
}

void MakeFixture() {
  using benchsupport::ScanCoding;
  benchsupport::WriteColourScan(Files().strips, kStripPages, 16, benchsupport::kA4Width600,
                                benchsupport::kA4Height600, ScanCoding::Deflate);
  benchsupport::WriteColourScan(Files().oneStrip, kOneStripPages, 0, benchsupport::kA4Width600,
                                benchsupport::kA4Height600, ScanCoding::Deflate);
}

void Silence(const char*, const char*, va_list) {}

void BM_Deflate5_Checker(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] { return CheckInChecker(Files().strips); });
}
BENCHMARK(BM_Deflate5_Checker)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Deflate5_Libtiff(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] { return ReadEveryStrip(Files().strips) == kStripPages; });
}
BENCHMARK(BM_Deflate5_Libtiff)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeflateOneStrip2_Checker(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] { return CheckInChecker(Files().oneStrip); });
}
BENCHMARK(BM_DeflateOneStrip2_Checker)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeflateOneStrip2_Libtiff(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] { return ReadEveryStrip(Files().oneStrip) == kOneStripPages; });
}
BENCHMARK(BM_DeflateOneStrip2_Libtiff)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void PrintPeaks(const char* what, const std::string& file) {
  std::printf("peak memory (%s): checker %.1f MiB, libtiff %.1f MiB\n", what, benchsupport::PeakOfCheckMiB(file),
              benchsupport::PeakOfLibtiffMiB(file));
}

}  // namespace

int main(int argc, char** argv) {
  // The checks' verdicts are their exit statuses.
  std::signal(SIGCHLD, SIG_DFL);
  TIFFSetWarningHandler(Silence);
  if (benchsupport::AnswerPeak(argc, argv)) return 0;
  MakeFixture();
  // Both sides must do the same job: every page read, and the check passes.
  const Fixture& f = Files();
  if (!CheckInChecker(f.strips) || !CheckInChecker(f.oneStrip) || ReadEveryStrip(f.strips) != kStripPages ||
      ReadEveryStrip(f.oneStrip) != kOneStripPages) {
    std::fprintf(stderr, "bench_deflate_scan_check: the scans do not pass the check or libtiff's read\n");
    return 1;
  }
  std::printf("%s: %.1f MiB; %s: %.1f MiB\n", f.strips.c_str(),
              static_cast<double>(std::filesystem::file_size(f.strips)) / (1 << 20), f.oneStrip.c_str(),
              static_cast<double>(std::filesystem::file_size(f.oneStrip)) / (1 << 20));
  // Wall-clock time: the check runs as a child process.
  benchsupport::RatioReporter reporter(benchsupport::RatioReporter::Measure::Wall);
  if (!benchsupport::RunBenchmarks(argc, argv, reporter)) return 1;
  benchsupport::PrintRatio(reporter, "libtiff", "5 A4 600-dpi RGB Deflate pages in strips of 16 rows",
                           "BM_Deflate5_Checker", "BM_Deflate5_Libtiff");
  benchsupport::PrintRatio(reporter, "libtiff", "2 such pages in one strip each", "BM_DeflateOneStrip2_Checker",
                           "BM_DeflateOneStrip2_Libtiff");
  PrintPeaks("5 pages in strips of 16 rows", f.strips);
  PrintPeaks("2 pages in one strip each", f.oneStrip);
  return 0;
}
