#include "bench/check_runs.h"

#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/peak_memory.h"
#include "checker/check_protocol.h"
#include "checker/program_path.h"
#include "platform/process/bounded_child.h"

namespace benchsupport {

namespace {

constexpr char kPeakOfCheck[] = "--peak-of-check";
constexpr char kPeakOfLibtiff[] = "--peak-of-libtiff";

}  // namespace

bool CheckInChecker(const std::string& file) {
  const std::string program = brivo::check::CheckerProgram();
  const proc::ChildEnd end = proc::RunBounded(
      program, brivo::check::Arguments(program, file, brivo::check::kKindImage, {5000, 1024, 60}),
      std::chrono::seconds(60), {});
  return end.how == proc::ChildEnd::How::kExited && end.value == brivo::check::kOpens;
}

int ReadEveryStrip(const std::string& file) {
  TIFF* tif = TIFFOpen(file.c_str(), "r");
  if (tif == nullptr) return 0;
  int pages = 0;
  do {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (compression == COMPRESSION_JPEG) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    std::vector<uint8_t> strip(static_cast<std::size_t>(TIFFStripSize(tif)));
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
      if (TIFFReadEncodedStrip(tif, s, strip.data(), static_cast<tmsize_t>(strip.size())) < 0) {
        TIFFClose(tif);
        return 0;
      }
    }
    ++pages;
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return pages;
}

double PeakOfCheckMiB(const std::string& file) { return PeakOfSelfMiB(kPeakOfCheck, file); }
double PeakOfLibtiffMiB(const std::string& file) { return PeakOfSelfMiB(kPeakOfLibtiff, file); }

bool AnswerPeak(int argc, char** argv) {
  if (argc != 3) return false;
  const std::string option = argv[1];
  if (option == kPeakOfCheck) {
    // The checker is this process's only child: the largest child's peak is its.
    const bool passed = CheckInChecker(argv[2]);
    rusage use{};
    ::getrusage(RUSAGE_CHILDREN, &use);
    std::printf("%.1f\n", passed ? static_cast<double>(use.ru_maxrss) / 1024 : 0.0);
    return true;
  }
  if (option == kPeakOfLibtiff) {
    const bool read = ReadEveryStrip(argv[2]) > 0;
    std::printf("%.1f\n", read ? OwnPeakMiB() : 0.0);
    return true;
  }
  return false;
}

RunFolder::RunFolder(const std::string& program)
    : dir_(std::filesystem::temp_directory_path() / (program + "." + std::to_string(::getpid()))) {
  std::filesystem::create_directories(dir_);
}

RunFolder::~RunFolder() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace benchsupport
