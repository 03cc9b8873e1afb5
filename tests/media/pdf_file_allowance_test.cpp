// A 255 KB PDF of 200 pages, each a picture under [/FlateDecode
// /FlateDecode] decoding to 480 MiB, ran the check to its 60 s CPU bound
// with no verdict: the allowance was per page (448 MiB each), so the file
// might decode to 200 times that. What a file may decode to in all is also
// bounded by its own bytes (2048 for each, never less than one stream may
// decode to), so such a file, and one of many small bombs, is refused
// within its first pages; scans, whose every byte decodes to at most what
// deflate makes of it, are claimed as before.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/pdf/whole_file.h"
#include "tests/media/pdf_bytes.h"

namespace {

using pdfbytes::Deflated;
using pdfbytes::Document;
using pdfbytes::Stream;

std::string Fault(const std::string& pdf, int64_t pageBound = 5000) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size());
  return pdf::WholePdfFault(bytes, pdf::BoundsForPages(pageBound));
}

// A document of `pages` pages, each showing a grey picture of its own of
// `mebibytes` MiB of zeros (16384 samples a row) under `filter`, its data
// made by `data`.
std::string PicturePages(int pages, uint64_t mebibytes, const std::string& filter, const std::string& data) {
  Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + 3 * i) + " 0 R ";
  d.Loose("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  for (int i = 0; i < pages; ++i) {
    const int page = 3 + 3 * i;
    d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + std::to_string(page + 1) +
            " 0 R /Resources << /XObject << /P " + std::to_string(page + 2) + " 0 R >> >> >>");
    d.Loose(Stream("", "q 595 0 0 842 0 0 cm /P Do Q\n"));
    d.Loose(Stream("/Type /XObject /Subtype /Image /Width 16384 /Height " + std::to_string(mebibytes * 64) +
                       " /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter " + filter,
                   data));
  }
  return d.Bytes();
}

// Flate in Flate: a KB a page that decodes to `mebibytes` MiB.
std::string FlateInFlatePages(int pages, uint64_t mebibytes) {
  return PicturePages(pages, mebibytes, "[/FlateDecode /FlateDecode]", Deflated(Deflated("", mebibytes)));
}

// The refusal of a file that passes what its bytes (up to its end marker)
// may decode to.
bool PastWhatItsBytesMay(const std::string& fault, const std::string& pdf) {
  const std::size_t read = pdf.rfind("%%EOF") + 5;
  return fault.starts_with("the streams decode to more than the ") &&
         fault.ends_with(" allowed for the " + std::to_string(read) + " bytes read") && pdf::PastABound(fault);
}

TEST(PdfFileAllowance, ASmallFileOfStackedBombsIsRefusedForItsBytes) {
  // 2048 bytes for each of its 330 KB: its second page passes them.
  const std::string bombs = FlateInFlatePages(200, 480);
  ASSERT_LT(bombs.size(), std::size_t{512} << 10);
  EXPECT_TRUE(PastWhatItsBytesMay(Fault(bombs), bombs)) << Fault(bombs);
  // Many small ones alike: 1,000 pages of 4 MiB each, refused within the
  // first 300.
  const std::string many = FlateInFlatePages(1000, 4);
  EXPECT_TRUE(PastWhatItsBytesMay(Fault(many), many)) << Fault(many);
}

TEST(PdfFileAllowance, FilesWithinWhatTheirBytesMayDecodeToAreClaimed) {
  // 200 pages of Flate in Flate, 2 MiB each: within the floor.
  EXPECT_EQ(Fault(FlateInFlatePages(200, 2)), "");
  // Three scans of 200 MiB each, under Flate alone, deflate's best: above
  // the floor, within what their bytes may decode to.
  const std::string scans = PicturePages(3, 200, "/FlateDecode", Deflated("", 200));
  EXPECT_EQ(Fault(scans, 3), "");
}

}  // namespace
