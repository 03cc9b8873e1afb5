// The media layers against the command-line tools doing the same job on the
// same files, timed by wall clock in the same run:
//  - merging 100 one-page PDFs, and two documents of 25 MiB of scanned
//    pages, against `qpdf --empty --pages <files> -- out.pdf` and against
//    the toolkit's own merge (load, append, save), which the merge replaced;
//  - the peak memory (resident and address space) of the same merges, each
//    run in a process of its own, against qpdf's merge run by its library
//    in a process of the same program (so both carry the same libraries);
//  - the peak resident memory of a whole `brivo download` of a case whose
//    two documents are the two 25 MiB documents (fetched from a loopback
//    site, checked in brivo-check, merged), run in a process of its own,
//    against qpdf's merge of the same two files;
//  - a 50-pixel JPEG thumbnail of a 2,500 x 3,300 bilevel G4 TIFF page
//    against ImageMagick's `convert <tif> -thumbnail 50x50 <jpg>`;
//  - the download claim's check of a whole 300-page document (qpdf's strict
//    reading with every stream decoded, then the toolkit's load) against
//    the merge that made it from its 300 one-page files;
//  - the same check as the host runs it, in brivo-check (spawn, bounds,
//    check, exit), against the check in process, on that document and on
//    one of its one-page files (where the spawn's cost shows most);
//  - the peak resident memory of the same check, each run in a process of
//    its own, on small files that claim gigabytes (deflate bombs named many
//    times, shared by many pages, 16000 x 16000 JPEG pictures) against
//    the plain 300-page document.
// Prints the time ratios ours / theirs and the memory ratios ours / qpdf
// and bomb / plain at the end (below 1: we are faster, or cost less).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <qpdf/QPDFJob.hh>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/image/decode.h"
#include "platform/image/jpeg_encode.h"
#include "platform/image/thumbnail.h"
#include "platform/image/file_bytes.h"
#include "platform/pdf/pdf_merge.h"
#include "platform/pdf/toolkit.h"
#include "platform/pdf/whole_file.h"
#include "platform/process/bounded_child.h"

#include "bench/case_download_peak.h"
#include "bench/peak_memory.h"
#include "bench/ratio_reporter.h"
#include "checker/check_protocol.h"
#include "checker/program_path.h"
#include "tests/adapters/pdf_forms.h"
#include "tests/support/noise_picture.h"

extern char** environ;

namespace {

constexpr int kMergeFiles = 100;
constexpr std::size_t kScanDocumentBytes = std::size_t{25} << 20;
constexpr int kClaimPages = 300;
constexpr int kPageWidth = 2500;
constexpr int kPageHeight = 3300;

struct Fixture {
  std::string dir;
  std::vector<std::string> pdfs;
  std::vector<std::string> scans;  // two documents of 25 MiB of scanned pages
  std::string tiff;
  std::vector<std::string> claimPages;  // one-page files with text and a photo
  std::string claimed;                  // their merge
  std::map<std::string, std::string> bombs;  // benchmark name -> file
};

Fixture& Files() {
  static Fixture f;
  return f;
}

// A drawing-like black-and-white page: frame, boxes, diagonals, rows of
// "text" marks.
void WriteDrawingPage(const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) std::abort();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(kPageWidth));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(kPageHeight));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(kPageHeight));
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  std::vector<uint8_t> line((kPageWidth + 7) / 8);
  for (int y = 0; y < kPageHeight; ++y) {
    std::fill(line.begin(), line.end(), 0);
    for (int x = 0; x < kPageWidth; ++x) {
      const bool frame = x < 60 || x >= kPageWidth - 60 || y < 60 || y >= kPageHeight - 60;
      const bool box = (x > 300 && x < 1400 && (y == 400 || y == 1500 || y == 401 || y == 1499)) ||
                       (y > 400 && y < 1500 && (x == 300 || x == 1400 || x == 301 || x == 1399));
      const bool diagonal = std::abs((x - 300) - (y - 400)) < 3 && x > 300 && x < 1400;
      const bool text = y > 2000 && y < 3100 && (y / 40) % 2 == 0 && (x / 17) % 3 != 0 && ((x * 7 + y) % 11) < 5;
      if (frame || box || diagonal || text) line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    TIFFWriteScanline(tif, line.data(), static_cast<uint32_t>(y), 0);
  }
  TIFFClose(tif);
}

void MakeFixture() {
  Fixture& f = Files();
  char templ[] = "/tmp/bench_media.XXXXXX";
  if (::mkdtemp(templ) == nullptr) std::abort();
  f.dir = templ;
  pdf::PdfToolkit kit;
  for (int i = 1; i <= kMergeFiles; ++i) {
    const int id = kit.NewDocument();
    const double h = kit.PageHeight();
    std::string html = "<p>Page " + std::to_string(i) + "</p>";
    for (int k = 0; k < 20; ++k) html += "<p>1. A device comprising a housing and a sensor, 一种装置。</p>";
    kit.DrawTextBox(10, h - 10, kit.PageWidth() - 20, h - 20, html);
    f.pdfs.push_back(f.dir + "/page" + std::to_string(i) + ".pdf");
    kit.SaveToFile(f.pdfs.back());
    kit.RemoveDocument(id);
  }
  f.tiff = f.dir + "/drawing.tif";
  WriteDrawingPage(f.tiff);
  // A photo on every page, so that the check decodes pictures as well.
  const std::string photo = f.dir + "/photo.jpg";
  img::Bitmap bitmap = img::Bitmap::Create(600, 400, 3, 0);
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width * 3; ++x) bitmap.Row(y)[x] = static_cast<uint8_t>((x * 7 + y * 3 + x * y) % 251);
  }
  img::SaveJpegFile(bitmap, photo, 80);
  for (int i = 1; i <= kClaimPages; ++i) {
    const int id = kit.NewDocument();
    const double h = kit.PageHeight();
    std::string html = "<p>Page " + std::to_string(i) + "</p>";
    for (int k = 0; k < 10; ++k) html += "<p>1. A valve comprising a housing and a seat, 一种阀门。</p>";
    kit.DrawTextBox(10, h - 10, kit.PageWidth() - 20, h / 2 - 20, html);
    kit.LoadImageFile(photo);
    kit.DrawImage(40, h / 2 - 40, 450, 300);
    f.claimPages.push_back(f.dir + "/claim" + std::to_string(i) + ".pdf");
    kit.SaveToFile(f.claimPages.back());
    kit.RemoveDocument(id);
  }
  f.claimed = f.dir + "/claimed.pdf";
  // Scans that do not compress: each page's picture is stored as it is.
  const std::string scan = f.dir + "/scan.jpg";
  img::SaveJpegFile(testsupport::NoisePicture(1240, 1754, 12345), scan, 90);
  const std::size_t scanBytes = std::filesystem::file_size(scan);
  for (int d = 1; d <= 2; ++d) {
    const int id = kit.NewDocument();
    kit.LoadImageFile(scan);
    for (std::size_t bytes = 0; bytes < kScanDocumentBytes; bytes += scanBytes) {
      if (bytes > 0) kit.AddPage();
      kit.DrawImage(0, kit.PageHeight(), kit.PageWidth(), kit.PageHeight());
    }
    f.scans.push_back(f.dir + "/scans" + std::to_string(d) + ".pdf");
    kit.SaveToFile(f.scans.back());
    kit.RemoveDocument(id);
  }
  const auto bomb = [&f](const std::string& name, const std::string& bytes) {
    f.bombs[name] = f.dir + "/" + name + ".pdf";
    std::ofstream(f.bombs[name], std::ios::binary) << bytes;
  };
  bomb("BM_CheckPeak_Names400MiBThrice", pdftest::ZeroPages(1, 3, 400, true));
  bomb("BM_CheckPeak_One500MiB", pdftest::ZeroPages(1, 1, 500, true));
  bomb("BM_CheckPeak_TenShare500MiB", pdftest::ZeroPages(10, 1, 500, true));
  bomb("BM_CheckPeak_5000Share500MiB", pdftest::ZeroPages(5000, 1, 500, true));
  const std::vector<uint8_t> small = img::EncodeJpeg(img::Bitmap::Create(40, 30, 3, 128), 80);
  bomb("BM_CheckPeak_Jpeg16000", pdftest::JpegPicture(
                                     pdftest::ProgressiveHeader(std::string(small.begin(), small.end()), 16000, 16000)));
  bomb("BM_CheckPeak_GreyJpeg16000", pdftest::JpegPicture(pdftest::GreyJpeg(16000, 16000)));
}

// Runs a program with its output discarded; true when it exits with 0.
bool Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The download engine's merge of a document's page files.
void MergeFiles(const std::vector<std::string>& files, const std::string& out) {
  pdf::PdfMerge merge;
  for (const std::string& file : files) merge.AppendFile(file, false);
  merge.Save(out);
}

// The toolkit's merge, which the engine's merge replaced.
void MergeByToolkit(const std::vector<std::string>& files, const std::string& out) {
  pdf::PdfToolkit kit;
  const int target = kit.NewDocument();
  for (const std::string& file : files) {
    const int e = kit.LoadFromFile(file);
    kit.SelectDocument(target);
    kit.AppendDocument(e);
    kit.RemoveDocument(e);
  }
  kit.DeletePages(1, 1);
  kit.SaveToFile(out);
}

void MergeOurs(const std::string& out) { MergeFiles(Files().pdfs, out); }

// What the claim does with a downloaded PDF: qpdf's strict reading, then the
// toolkit's load and page count.
bool ClaimCheck(const std::string& file) {
  const std::vector<uint8_t> bytes = img::ReadFileBytes(file, "bench");
  if (!pdf::WholePdfFault(bytes, pdf::BoundsForPages(5000)).empty()) return false;
  pdf::PdfToolkit kit;
  kit.LoadFromFile(file);
  return kit.PageCount() == kClaimPages;
}

// The same check as the claim step runs it: in brivo-check, under the
// default bounds.
bool CheckInChecker(const std::string& file) {
  const std::string program = brivo::check::CheckerProgram();
  const proc::ChildEnd end = proc::RunBounded(
      program, brivo::check::Arguments(program, file, brivo::check::kKindPdf, {5000, 1024, 60}),
      std::chrono::seconds(60), {});
  return end.how == proc::ChildEnd::How::kExited && end.value == brivo::check::kOpens;
}

bool ClaimCheckOfOnePage(const std::string& file) {
  const std::vector<uint8_t> bytes = img::ReadFileBytes(file, "bench");
  if (!pdf::WholePdfFault(bytes, pdf::BoundsForPages(5000)).empty()) return false;
  pdf::PdfToolkit kit;
  kit.LoadFromFile(file);
  return kit.PageCount() == 1;
}

// The claim's check of a file, whatever its verdict: the toolkit loads
// only what qpdf's reading passes.
void CheckAnyVerdict(const std::string& file) {
  const std::vector<uint8_t> bytes = img::ReadFileBytes(file, "bench");
  if (!pdf::WholePdfFault(bytes, pdf::BoundsForPages(5000)).empty()) return;
  pdf::PdfToolkit kit;
  kit.LoadFromFile(file);
  benchmark::DoNotOptimize(kit.PageCount());
}

constexpr char kPeakOf[] = "--peak-of";

using benchsupport::OwnPeakMiB;

// The check run in a process of its own: the program itself, called with
// kPeakOf and the file, answers its peak in MiB.
double PeakOfCheckMiB(const std::string& file) { return benchsupport::PeakOfSelfMiB(kPeakOf, file); }

std::map<std::string, double>& Peaks() {
  static std::map<std::string, double> peaks;
  return peaks;
}

void PeakOfCheck(benchmark::State& state, const std::string& name, const std::string& file) {
  double peak = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    peak = std::max(peak, PeakOfCheckMiB(file));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (peak <= 0) state.SkipWithError("the check's process answered no peak");
  state.counters["peak_MiB"] = peak;
  Peaks()[name] = peak;
}

std::vector<std::string> QpdfMergeArgs(const std::vector<std::string>& files, const std::string& out) {
  std::vector<std::string> args = {"qpdf", "--empty", "--pages"};
  args.insert(args.end(), files.begin(), files.end());
  args.push_back("--");
  args.push_back(out);
  return args;
}

bool MergeQpdf(const std::string& out, const std::vector<std::string>& files = Files().pdfs) {
  return Spawn(QpdfMergeArgs(files, out));
}

constexpr char kMergePeakOf[] = "--merge-peak-of";

struct MergePeak {
  double resident = 0;      // MiB
  double addressSpace = 0;  // MiB
};

// This process's peaks so far.
MergePeak OwnPeaks() {
  MergePeak peak;
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("VmHWM:")) peak.resident = std::strtod(line.c_str() + 6, nullptr) / 1024;
    if (line.starts_with("VmPeak:")) peak.addressSpace = std::strtod(line.c_str() + 7, nullptr) / 1024;
  }
  return peak;
}

// Runs one merge (by "ours", "toolkit" or "qpdf", the files after out) in
// this process and prints its peaks.
int MergePeakChild(int argc, char** argv) {
  const std::string who = argv[2];
  const std::string out = argv[3];
  const std::vector<std::string> files(argv + 4, argv + argc);
  try {
    if (who == "ours") {
      MergeFiles(files, out);
    } else if (who == "toolkit") {
      MergeByToolkit(files, out);
    } else {
      const std::vector<std::string> args = QpdfMergeArgs(files, out);
      std::vector<const char*> argvQpdf;
      for (const std::string& a : args) argvQpdf.push_back(a.c_str());
      argvQpdf.push_back(nullptr);
      QPDFJob job;
      job.initializeFromArgv(argvQpdf.data());
      job.run();
    }
  } catch (const std::exception&) {
    return 1;
  }
  const MergePeak peak = OwnPeaks();
  std::printf("%.1f %.1f\n", peak.resident, peak.addressSpace);
  return 0;
}

MergePeak PeakOfMerge(const std::string& who, const std::vector<std::string>& files) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string command = "'" + self + "' " + kMergePeakOf + " " + who + " '" + Files().dir + "/peak-" + who + ".pdf'";
  for (const std::string& file : files) command += " '" + file + "'";
  MergePeak peak;
  FILE* out = ::popen(command.c_str(), "r");
  if (out == nullptr) return peak;
  if (std::fscanf(out, "%lf %lf", &peak.resident, &peak.addressSpace) != 2) peak = {};
  ::pclose(out);
  return peak;
}

std::map<std::string, MergePeak>& MergePeaks() {
  static std::map<std::string, MergePeak> peaks;
  return peaks;
}

void MergePeakOf(benchmark::State& state, const std::string& name, const std::string& who,
                 const std::vector<std::string>& files) {
  MergePeak peak;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const MergePeak run = PeakOfMerge(who, files);
    peak.resident = std::max(peak.resident, run.resident);
    peak.addressSpace = std::max(peak.addressSpace, run.addressSpace);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (peak.resident <= 0) state.SkipWithError("the merge's process answered no peak");
  state.counters["peak_MiB"] = peak.resident;
  state.counters["space_MiB"] = peak.addressSpace;
  MergePeaks()[name] = peak;
}

// The whole download's peak, by the same name scheme as the merges'.
void BM_DownloadPeak_Scans(benchmark::State& state) {
  benchsupport::CaseDownloadPeak download(Files().scans);
  MergePeak peak;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    peak.resident = std::max(peak.resident, download.RunMiB());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (peak.resident <= 0) {
    state.SkipWithError("the download's process answered no peak (or the case did not finish)");
    return;
  }
  state.counters["peak_MiB"] = peak.resident;
  MergePeaks()["scans download"] = peak;
}

void ThumbnailOurs(const std::string& out) {
  img::SaveJpegFile(img::MakeThumbnail(img::LoadImageFile(Files().tiff), 50), out, 80);
}

bool ThumbnailConvert(const std::string& out) {
  return Spawn({"convert", Files().tiff, "-thumbnail", "50x50", "-quality", "80", out});
}

void BM_Merge100_Ours(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] {
    MergeOurs(Files().dir + "/ours.pdf");
    return true;
  });
}
BENCHMARK(BM_Merge100_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Merge100_Qpdf(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] { return MergeQpdf(Files().dir + "/qpdf.pdf"); });
}
BENCHMARK(BM_Merge100_Qpdf)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Merge100_Toolkit(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] {
    MergeByToolkit(Files().pdfs, Files().dir + "/toolkit.pdf");
    return true;
  });
}
BENCHMARK(BM_Merge100_Toolkit)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MergeScans_Ours(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] {
    MergeFiles(Files().scans, Files().dir + "/scans-ours.pdf");
    return true;
  });
}
BENCHMARK(BM_MergeScans_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MergeScans_Qpdf(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] { return MergeQpdf(Files().dir + "/scans-qpdf.pdf", Files().scans); });
}
BENCHMARK(BM_MergeScans_Qpdf)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MergeScans_Toolkit(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] {
    MergeByToolkit(Files().scans, Files().dir + "/scans-toolkit.pdf");
    return true;
  });
}
BENCHMARK(BM_MergeScans_Toolkit)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MergePeak(benchmark::State& state, const char* who, bool scans) {
  MergePeakOf(state, std::string(scans ? "scans " : "100 ") + who, who, scans ? Files().scans : Files().pdfs);
}
BENCHMARK_CAPTURE(BM_MergePeak, Merge100_Ours, "ours", false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_MergePeak, Merge100_Qpdf, "qpdf", false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_MergePeak, MergeScans_Ours, "ours", true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_MergePeak, MergeScans_Qpdf, "qpdf", true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_MergePeak, MergeScans_Toolkit, "toolkit", true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DownloadPeak_Scans)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Merge300_Ours(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] {
    MergeFiles(Files().claimPages, Files().dir + "/merged300.pdf");
    return true;
  });
}
BENCHMARK(BM_Merge300_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Check300_Ours(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] { return ClaimCheck(Files().claimed); });
}
BENCHMARK(BM_Check300_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Check300_Checker(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] { return CheckInChecker(Files().claimed); });
}
BENCHMARK(BM_Check300_Checker)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Check1_Ours(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] { return ClaimCheckOfOnePage(Files().claimPages.front()); });
}
BENCHMARK(BM_Check1_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Check1_Checker(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] { return CheckInChecker(Files().claimPages.front()); });
}
BENCHMARK(BM_Check1_Checker)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CheckPeak_Plain300(benchmark::State& state) {
  PeakOfCheck(state, "BM_CheckPeak_Plain300", Files().claimed);
}
BENCHMARK(BM_CheckPeak_Plain300)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CheckPeak_Bomb(benchmark::State& state, const char* name) {
  PeakOfCheck(state, name, Files().bombs.at(name));
}
BENCHMARK_CAPTURE(BM_CheckPeak_Bomb, Names400MiBThrice, "BM_CheckPeak_Names400MiBThrice")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_CheckPeak_Bomb, One500MiB, "BM_CheckPeak_One500MiB")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_CheckPeak_Bomb, TenShare500MiB, "BM_CheckPeak_TenShare500MiB")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_CheckPeak_Bomb, 5000Share500MiB, "BM_CheckPeak_5000Share500MiB")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_CheckPeak_Bomb, Jpeg16000, "BM_CheckPeak_Jpeg16000")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_CheckPeak_Bomb, GreyJpeg16000, "BM_CheckPeak_GreyJpeg16000")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Thumbnail_Ours(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] {
    ThumbnailOurs(Files().dir + "/ours.jpg");
    return true;
  });
}
BENCHMARK(BM_Thumbnail_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Thumbnail_Convert(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] { return ThumbnailConvert(Files().dir + "/convert.jpg"); });
}
BENCHMARK(BM_Thumbnail_Convert)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The checks' verdicts are their exit statuses: an ignored SIGCHLD that
  // the program was started with would lose them.
  std::signal(SIGCHLD, SIG_DFL);
  if (argc >= 4 && std::string(argv[1]) == kMergePeakOf) return MergePeakChild(argc, argv);
  if (const int rc = benchsupport::CaseDownloadChild(argc, argv); rc >= 0) return rc;
  if (argc == 3 && std::string(argv[1]) == kPeakOf) {
    try {
      CheckAnyVerdict(argv[2]);
    } catch (const std::exception&) {
      // A file the toolkit refuses has been checked all the same.
    }
    std::printf("%.1f\n", OwnPeakMiB());
    return 0;
  }
  MakeFixture();
  // Both sides must do the same job, or the comparison means nothing.
  const Fixture& f = Files();
  MergeOurs(f.dir + "/check-ours.pdf");
  ThumbnailOurs(f.dir + "/check-ours.jpg");
  pdf::PdfToolkit kit;
  const img::Bitmap thumb = img::LoadImageFile(f.dir + "/check-ours.jpg");
  MergeFiles(f.claimPages, f.claimed);
  if (!ClaimCheck(f.claimed) || !CheckInChecker(f.claimed) || !CheckInChecker(f.claimPages.front())) {
    std::fprintf(stderr, "bench_media: the merged 300-page document does not pass the claim's check\n");
    return 1;
  }
  MergeFiles(f.scans, f.dir + "/check-scans.pdf");
  kit.LoadFromFile(f.dir + "/check-scans.pdf");
  const int scanPages = kit.PageCount();
  kit.LoadFromFile(f.scans.front());
  const int scanPagesEach = kit.PageCount();
  kit.LoadFromFile(f.dir + "/check-ours.pdf");
  if (kit.PageCount() != kMergeFiles || scanPages != 2 * scanPagesEach || !MergeQpdf(f.dir + "/check-qpdf.pdf") ||
      thumb.width != 38 || thumb.height != 50 || !ThumbnailConvert(f.dir + "/check-convert.jpg")) {
    std::fprintf(stderr, "bench_media: the outputs do not match the job (or qpdf/convert failed)\n");
    return 1;
  }

  // Wall-clock time: the peers run as child processes.
  benchsupport::RatioReporter reporter(benchsupport::RatioReporter::Measure::Wall);
  if (!benchsupport::RunBenchmarks(argc, argv, reporter)) return 1;

  benchsupport::PrintRatio(reporter, "qpdf", "merge 100 one-page PDFs", "BM_Merge100_Ours", "BM_Merge100_Qpdf");
  benchsupport::PrintRatio(reporter, "qpdf", "merge two documents of 25 MiB of scans", "BM_MergeScans_Ours",
                           "BM_MergeScans_Qpdf");
  benchsupport::PrintRatio(reporter, "toolkit merge", "merge 100 one-page PDFs", "BM_Merge100_Ours",
                           "BM_Merge100_Toolkit");
  benchsupport::PrintRatio(reporter, "toolkit merge", "merge two documents of 25 MiB of scans",
                           "BM_MergeScans_Ours", "BM_MergeScans_Toolkit");
  for (const char* job : {"100", "scans"}) {
    const std::string what = std::string(job) == "100" ? "merge 100 one-page PDFs" : "merge two 25 MiB documents";
    const auto ours = MergePeaks().find(std::string(job) + " ours");
    const auto qpdf = MergePeaks().find(std::string(job) + " qpdf");
    if (ours == MergePeaks().end() || qpdf == MergePeaks().end() || qpdf->second.resident <= 0) continue;
    std::printf("peak resident memory ratio ours/qpdf (%s, %.0f MiB against %.0f MiB): %.3f\n", what.c_str(),
                ours->second.resident, qpdf->second.resident, ours->second.resident / qpdf->second.resident);
    std::printf("peak address space ratio ours/qpdf (%s, %.0f MiB against %.0f MiB): %.3f\n", what.c_str(),
                ours->second.addressSpace, qpdf->second.addressSpace,
                ours->second.addressSpace / qpdf->second.addressSpace);
  }
  if (const auto download = MergePeaks().find("scans download"), qpdf = MergePeaks().find("scans qpdf");
      download != MergePeaks().end() && qpdf != MergePeaks().end() && qpdf->second.resident > 0) {
    std::printf("peak resident memory ratio download/qpdf (brivo download of a case of two 25 MiB documents "
                "against qpdf's merge of them, %.0f MiB against %.0f MiB): %.3f\n",
                download->second.resident, qpdf->second.resident, download->second.resident / qpdf->second.resident);
  }
  if (const auto old = MergePeaks().find("scans toolkit"); old != MergePeaks().end()) {
    std::printf("peak memory of the toolkit's merge (merge two 25 MiB documents): %.0f MiB resident, %.0f MiB of "
                "address space\n",
                old->second.resident, old->second.addressSpace);
  }
  benchsupport::PrintRatio(reporter, "merge", "claim check of a 300-page document against its merge",
                           "BM_Check300_Ours", "BM_Merge300_Ours");
  benchsupport::PrintRatio(reporter, "in-process check",
                           "claim check of a 300-page document in brivo-check against in process",
                           "BM_Check300_Checker", "BM_Check300_Ours");
  benchsupport::PrintRatio(reporter, "in-process check",
                           "claim check of a one-page document in brivo-check against in process",
                           "BM_Check1_Checker", "BM_Check1_Ours");
  benchsupport::PrintRatio(reporter, "ImageMagick convert", "50 px JPEG thumbnail of a 2500x3300 G4 TIFF",
                           "BM_Thumbnail_Ours", "BM_Thumbnail_Convert");
  const auto plain = Peaks().find("BM_CheckPeak_Plain300");
  for (const auto& [name, peak] : Peaks()) {
    if (plain == Peaks().end() || name == plain->first || plain->second <= 0) continue;
    std::printf("peak memory ratio bomb/plain (%s, %.0f MiB against %.0f MiB): %.3f\n", name.c_str(), peak,
                plain->second, peak / plain->second);
  }
  std::error_code ec;
  std::filesystem::remove_all(f.dir, ec);
  return 0;
}
