// The claim's check of a fax document, the most common PDF of a patent
// office: 40 A4 pages scanned at 300 dpi, each a Group 4 fax picture, as
// the host runs it in brivo-check (spawn, bounds, every picture decoded
// by the fax decoder) and in process, against rendering the same file with
// `pdftoppm -r 72` (poppler decodes every picture whole to draw it). Prints
// the time ratios check / pdftoppm; about 3 at most is the goal.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "checker/check_protocol.h"
#include "checker/program_path.h"
#include "platform/image/file_bytes.h"
#include "platform/pdf/whole_file.h"
#include "platform/process/bounded_child.h"

extern char** environ;

namespace {

constexpr int kPages = 40;
constexpr int kWidth = 2480;   // A4 at 300 dpi
constexpr int kHeight = 3508;

struct Fixture {
  std::filesystem::path dir;
  std::string pdf;
  ~Fixture() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

Fixture& Files() {
  static Fixture f;
  return f;
}

// A text page: lines of word-like marks of letter height, each page its own.
std::string GroupFourPage(const std::filesystem::path& scratch, int page) {
  const std::string path = (scratch / "page.tif").string();
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) std::abort();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(kWidth));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(kHeight));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(kHeight));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  std::vector<uint8_t> row((kWidth + 7) / 8);
  for (int y = 0; y < kHeight; ++y) {
    std::fill(row.begin(), row.end(), 0);
    const int line = y / 50;
    const bool inText = y % 50 < 30 && y > 200 && y < kHeight - 200;
    for (int x = 250; inText && x < kWidth - 250; ++x) {
      const int word = (x / 90 + line * 7 + page) % 11;
      const bool mark = word != 0 && ((x % 90) / 7 * 5 + y % 50 / 4 * 3 + word + page) % 4 == 0 && x % 90 < 80;
      if (mark) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
  }
  TIFFClose(tif);
  tif = TIFFOpen(path.c_str(), "r");
  std::string strip(static_cast<std::size_t>(TIFFRawStripSize(tif, 0)), '\0');
  TIFFReadRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
  TIFFClose(tif);
  return strip;
}

// The document: each page an A4 page showing its fax picture.
void WriteFaxDocument(const std::string& path, const std::filesystem::path& scratch) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int p = 0; p < kPages; ++p) {
    const int page = static_cast<int>(objects.size()) + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im0 " +
                      std::to_string(page + 2) + " 0 R >> >> /Contents " + std::to_string(page + 1) + " 0 R >>");
    const std::string draw = "q 595 0 0 842 0 0 cm /Im0 Do Q\n";
    objects.push_back("<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream");
    const std::string fax = GroupFourPage(scratch, p);
    objects.push_back("<< /Type /XObject /Subtype /Image /Width " + std::to_string(kWidth) + " /Height " +
                      std::to_string(kHeight) +
                      " /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode /DecodeParms << /K -1 "
                      "/Columns " + std::to_string(kWidth) + " /Rows " + std::to_string(kHeight) + " >> /Length " +
                      std::to_string(fax.size()) + " >>\nstream\n" + fax + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  std::string file = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = file.size();
  file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t at : offsets) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
    file += entry;
  }
  file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << file;
}

void MakeFixture() {
  Fixture& f = Files();
  f.dir = std::filesystem::temp_directory_path() / ("bench_fax_pdf." + std::to_string(::getpid()));
  std::filesystem::create_directories(f.dir);
  f.pdf = (f.dir / "fax40.pdf").string();
  WriteFaxDocument(f.pdf, f.dir);
}

bool CheckInProcess(const std::string& file) {
  return pdf::WholePdfFault(img::ReadFileBytes(file, "bench"), pdf::BoundsForPages(5000)).empty();
}

// As the claim step runs it: in brivo-check, under the default bounds.
bool CheckInChecker(const std::string& file) {
  const std::string program = brivo::check::CheckerProgram();
  const proc::ChildEnd end = proc::RunBounded(
      program, brivo::check::Arguments(program, file, brivo::check::kKindPdf, {5000, 1024, 60}),
      std::chrono::seconds(60), {});
  return end.how == proc::ChildEnd::How::kExited && end.value == brivo::check::kOpens;
}

// pdftoppm drawing every page at 72 dpi; true when it said nothing.
bool RenderPdftoppm(const std::string& file, bool quiet = true) {
  const std::string out = (Files().dir / "page").string();
  std::vector<std::string> args = {"pdftoppm", "-r", "72", "-gray", file, out};
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string said = (Files().dir / "pdftoppm.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, quiet ? "/dev/null" : said.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  return quiet || std::filesystem::file_size(said) == 0;
}

void BM_Fax40_Checker(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] { return CheckInChecker(Files().pdf); });
}
BENCHMARK(BM_Fax40_Checker)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Fax40_InProcess(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] { return CheckInProcess(Files().pdf); });
}
BENCHMARK(BM_Fax40_InProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Fax40_Pdftoppm(benchmark::State& state) {
  benchsupport::TimedByHand(state, [] { return RenderPdftoppm(Files().pdf); });
}
BENCHMARK(BM_Fax40_Pdftoppm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // The checks' verdicts are their exit statuses.
  std::signal(SIGCHLD, SIG_DFL);
  MakeFixture();
  // Both sides must read the same whole file, or the ratio means nothing.
  if (!CheckInProcess(Files().pdf) || !CheckInChecker(Files().pdf) || !RenderPdftoppm(Files().pdf, false)) {
    std::fprintf(stderr, "bench_fax_pdf: the fax document does not pass the check, or pdftoppm reports it\n");
    return 1;
  }
  // Wall-clock time: the checker and the peer run as child processes.
  benchsupport::RatioReporter reporter(benchsupport::RatioReporter::Measure::Wall);
  if (!benchsupport::RunBenchmarks(argc, argv, reporter)) return 1;
  benchsupport::PrintRatio(reporter, "pdftoppm -r 72", "check of a 40-page A4 300-dpi G4 PDF in brivo-check",
                           "BM_Fax40_Checker", "BM_Fax40_Pdftoppm");
  benchsupport::PrintRatio(reporter, "pdftoppm -r 72", "the same check in process",
                           "BM_Fax40_InProcess", "BM_Fax40_Pdftoppm");
  return 0;
}
