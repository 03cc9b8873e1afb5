// The claim's check of a JPEG file, which hands libjpeg-turbo the file in
// pieces so that it takes its checked Huffman path, against the one-buffer
// decode libjpeg's own memory source gives (its fast path, which reads a
// bad code silently), on an A4 300-dpi colour scan and a grey one:
//  - the check (CheckWholeJpeg: every code read, the picture made at an
//    eighth of its size);
//  - the full decode in pieces (DecodeImage, as the whole-file read of a
//    JPEG file does).
// Prints the CPU time ratios ours / one-buffer decode.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// After <cstdio>: jpeglib.h uses size_t and FILE without declaring them.
#include <jpeglib.h>

#include "bench/ratio_reporter.h"
#include "platform/image/bitmap.h"
#include "platform/image/decode.h"
#include "platform/image/jpeg_encode.h"

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

// A scan's texture: smooth shading, print-like edges and sensor noise.
std::vector<uint8_t> ScanJpeg(int channels) {
  img::Bitmap page = img::Bitmap::Create(kWidth, kHeight, channels, 255);
  uint32_t noise = 12345;
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = page.Row(y);
    for (int x = 0; x < kWidth; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int ink = ((x / 23) * 7 + (y / 31) * 3) % 5 == 0 && y % 60 < 40 ? 120 : 0;
      for (int c = 0; c < channels; ++c) {
        const int v = 230 - ink - (x + y * (c + 1)) % 40 + static_cast<int>(noise >> 28);
        row[x * channels + c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
    }
  }
  return img::EncodeJpeg(page, 85);
}

const std::vector<uint8_t>& Colour() {
  static const std::vector<uint8_t> jpeg = ScanJpeg(3);
  return jpeg;
}

const std::vector<uint8_t>& Grey() {
  static const std::vector<uint8_t> jpeg = ScanJpeg(1);
  return jpeg;
}

// libjpeg's one-buffer read of the whole file, every row decoded.
void DecodeInOneBuffer(const std::vector<uint8_t>& jpeg) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              cinfo.output_width * cinfo.output_components, 1);
  while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, row, 1);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

void BM_Check_Colour(benchmark::State& state) {
  for (auto _ : state) img::CheckWholeJpeg(Colour());
}
BENCHMARK(BM_Check_Colour)->Unit(benchmark::kMillisecond);

void BM_DecodeInPieces_Colour(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(img::DecodeImage(Colour()).pixels.data());
}
BENCHMARK(BM_DecodeInPieces_Colour)->Unit(benchmark::kMillisecond);

void BM_OneBuffer_Colour(benchmark::State& state) {
  for (auto _ : state) DecodeInOneBuffer(Colour());
}
BENCHMARK(BM_OneBuffer_Colour)->Unit(benchmark::kMillisecond);

void BM_Check_Grey(benchmark::State& state) {
  for (auto _ : state) img::CheckWholeJpeg(Grey());
}
BENCHMARK(BM_Check_Grey)->Unit(benchmark::kMillisecond);

void BM_DecodeInPieces_Grey(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(img::DecodeImage(Grey()).pixels.data());
}
BENCHMARK(BM_DecodeInPieces_Grey)->Unit(benchmark::kMillisecond);

void BM_OneBuffer_Grey(benchmark::State& state) {
  for (auto _ : state) DecodeInOneBuffer(Grey());
}
BENCHMARK(BM_OneBuffer_Grey)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Both sides read the same files whole, or the comparison means nothing.
  img::CheckWholeJpeg(Colour());
  img::CheckWholeJpeg(Grey());
  benchsupport::RatioReporter reporter;
  if (!benchsupport::RunBenchmarks(argc, argv, reporter)) return 1;
  benchsupport::PrintRatio(reporter, "one-buffer decode", "check of an A4 300-dpi colour JPEG",
                           "BM_Check_Colour", "BM_OneBuffer_Colour");
  benchsupport::PrintRatio(reporter, "one-buffer decode", "full decode in pieces, colour",
                           "BM_DecodeInPieces_Colour", "BM_OneBuffer_Colour");
  benchsupport::PrintRatio(reporter, "one-buffer decode", "check of an A4 300-dpi grey JPEG",
                           "BM_Check_Grey", "BM_OneBuffer_Grey");
  benchsupport::PrintRatio(reporter, "one-buffer decode", "full decode in pieces, grey",
                           "BM_DecodeInPieces_Grey", "BM_OneBuffer_Grey");
  return 0;
}
