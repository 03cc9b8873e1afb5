// Page files merged while the process has little memory left under a real
// address-space limit: each merge ends whole or says "Out of memory" naming
// its file, never that a file it holds was not found or could not be
// written (as the toolkit's merge did, reading each file whole), and a
// failed one leaves nothing at its name.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/error.h"
#include "platform/image/jpeg_encode.h"
#include "platform/pdf/pdf_merge.h"
#include "platform/pdf/toolkit.h"
#include "tests/address_space/limit.h"
#include "tests/support/noise_picture.h"
#include "tests/support/temp_dir.h"

namespace addrspace {
namespace {

constexpr int32_t kErrOutOfMemory = 7;
constexpr std::size_t kMostLeft = std::size_t{48} << 20;
constexpr std::size_t kStep = std::size_t{1} << 20;

// Documents of pages scanned in colour, a few MiB each.
std::vector<std::string> WriteScans(const testsupport::TempDir& dir) {
  const std::string picture = dir / "scan.jpg";
  img::SaveJpegFile(testsupport::NoisePicture(1200, 1600, 7), picture, 90);
  std::vector<std::string> files;
  for (int d = 1; d <= 2; ++d) {
    pdf::PdfToolkit kit;
    kit.NewDocument();
    kit.LoadImageFile(picture);
    for (int page = 1; page <= 3; ++page) {
      if (page > 1) kit.AddPage();
      kit.DrawImage(0, kit.PageHeight(), kit.PageWidth(), kit.PageHeight());
    }
    files.push_back(dir / ("scans" + std::to_string(d) + ".pdf"));
    kit.SaveToFile(files.back());
  }
  return files;
}

// 0 when every merge ended whole or out of memory, some of each; else why not.
int MergeWithLittleLeft(const testsupport::TempDir& dir) {
  const std::vector<std::string> files = WriteScans(dir);
  const std::string out = dir / "merged.pdf";
  LimitAddressSpace();
  int ranOut = 0;
  for (std::size_t left = 0; left <= kMostLeft; left += kStep) {
    bool made = false;
    {
      Hoard hoard;
      hoard.TakeAll(64);
      hoard.Release(left);
      try {
        pdf::PdfMerge merge;
        for (const std::string& file : files) merge.AppendFile(file, false);
        merge.Save(out);
        made = true;
      } catch (const com::ComError& e) {
        // What reads or writes a file names it; the merge's start has none.
        const bool named = e.Description().find(dir.path()) != std::string::npos ||
                           e.Description().starts_with("Cannot start a merge");
        if (e.Number() != kErrOutOfMemory || !named) {
          std::fprintf(stderr, "%s\n", e.Description().c_str());
          return e.Number() != kErrOutOfMemory ? 3 : 4;
        }
      } catch (const std::bad_alloc&) {
        // No memory was left to name the file.
      }
    }
    if (!made) {
      if (std::filesystem::exists(out)) return 5;
      ++ranOut;
      continue;
    }
    pdf::PdfToolkit kit;
    kit.LoadFromFile(out);
    return kit.PageCount() == 6 && ranOut > 0 ? 0 : 6;
  }
  return 7;
}

void RunMergesWithLittleLeft() {
  alarm(kHangGuardSeconds);
  int code = 0;
  {
    const testsupport::TempDir dir;
    code = MergeWithLittleLeft(dir);
  }
  std::_Exit(code);
}

TEST_F(AddressSpaceLimitDeathTest, AMergeWithLittleLeftEndsWholeOrOutOfMemory) {
  EXPECT_EXIT(RunMergesWithLittleLeft(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace addrspace
