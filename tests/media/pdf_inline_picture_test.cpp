// Inline pictures (BI ... ID data EI inside a page's contents) were never
// read: a G4 or JPEG inline picture with a flipped byte in an uncompressed
// content stream was claimed whole, though poppler reports "CCITTFax row is
// wrong length". Each is checked as the same picture stream would be.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/pdf/whole_file.h"
#include "tests/media/media_fixtures.h"
#include "tests/media/pdf_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

// The G4 data of a page of marks, as libtiff writes its one strip.
std::string FaxStrip(const testsupport::TempDir& dir) {
  const img::Bitmap page = mediatest::MakeBitmap(kWidth, kHeight, 1, [](int x, int y, int) -> uint8_t {
    return ((x / 5) * 7 + (y / 8) * 13) % 4 == 0 && y % 30 < 20 ? 0 : 255;
  });
  const std::string path = dir / "fax.tif";
  mediatest::WriteTiff(path, {page}, mediatest::TiffKind::FaxG4);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  std::string strip(static_cast<std::size_t>(TIFFRawStripSize(tif, 0)), '\0');
  TIFFReadRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
  TIFFClose(tif);
  return strip;
}

std::string AsText(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A one-page PDF whose uncompressed contents are `contents`.
std::string PagePdf(const std::string& contents) {
  pdfbytes::Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
  d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 144] /Contents 4 0 R >>");
  d.Loose(pdfbytes::Stream("", contents));
  return d.Bytes();
}

// The page drawing an inline picture of the given entries and data, after
// a string, a name and a comment that read "BI" and "ID".
std::string InlinePdf(const std::string& entries, const std::string& data) {
  return PagePdf("q /Span << /ActualText (BI \\) ID) /ID 1 >> BDC 2 0 0 2 0 0 cm % BI ID\nBI " + entries + " ID " +
                 data + "\nEI EMC Q\n");
}

std::string Fault(const std::string& pdf, std::vector<std::string>* notes = nullptr) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size());
  return pdf::WholePdfFault(bytes, pdf::BoundsForPages(100), [&](const std::string& note) {
    if (notes) notes->push_back(note);
  });
}

std::string PopplerReport(const testsupport::TempDir& dir, const std::string& pdf) {
  const std::string path = dir / "inline.pdf";
  mediatest::WriteBytes(path, std::vector<uint8_t>(pdf.begin(), pdf.end()));
  return mediatest::Run("pdftoppm -r 20 " + mediatest::Quote(path) + " " + mediatest::Quote(dir / "page")).output;
}

const std::string kSize = "/W " + std::to_string(kWidth) + " /H " + std::to_string(kHeight);
const std::string kFax = kSize + " /BPC 1 /CS /G /F /CCF /DP << /K -1 /Columns " + std::to_string(kWidth) + " >>";

TEST(PdfInlinePicture, AWholeInlinePictureIsClaimed) {
  testsupport::TempDir dir;
  const std::string jpeg = AsText(mediatest::BlankJpeg(64, 48, 3));
  const struct {
    const char* name;
    std::string entries;
    std::string data;
  } cases[] = {
      {"G4 fax", kFax, FaxStrip(dir)},
      {"JPEG", "/W 64 /H 48 /BPC 8 /CS /RGB /F /DCT", jpeg},
      {"JPEG under Flate", "/W 64 /H 48 /BPC 8 /CS /RGB /F [/Fl /DCT]", pdfbytes::Deflated(jpeg)},
      {"grey under Flate", "/W 8 /H 2 /BPC 8 /CS /G /F /Fl", pdfbytes::Deflated(std::string(16, 'x'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = InlinePdf(c.entries, c.data);
    ASSERT_EQ(PopplerReport(dir, pdf), "");
    EXPECT_EQ(Fault(pdf), "");
  }
}

// Every flip poppler reports in a G4 inline picture is refused, naming it.
TEST(PdfInlinePicture, AFlippedFaxInlinePictureIsRefused) {
  testsupport::TempDir dir;
  const std::string fax = FaxStrip(dir);
  int reported = 0;
  for (std::size_t at = 7; at < fax.size(); at += fax.size() / 9) {
    std::string data = fax;
    data[at] = static_cast<char>(data[at] ^ 0x24);
    const std::string pdf = InlinePdf(kFax, data);
    const std::string report = PopplerReport(dir, pdf);
    if (report.empty()) continue;
    ++reported;
    SCOPED_TRACE("byte " + std::to_string(at) + ": " + report);
    EXPECT_NE(Fault(pdf).find("inline picture 1 on page 1: "), std::string::npos) << Fault(pdf);
  }
  EXPECT_GT(reported, 4);
}

TEST(PdfInlinePicture, ADamagedInlinePictureIsRefused) {
  const std::string jpeg = AsText(mediatest::BlankJpeg(64, 48, 3));
  std::string badSum = pdfbytes::Deflated(std::string(16, 'x'));
  badSum.back() = static_cast<char>(badSum.back() ^ 1);
  const struct {
    const char* name;
    std::string pdf;
    const char* fault;
  } cases[] = {
      {"a JPEG cut in half", InlinePdf("/W 64 /H 48 /BPC 8 /CS /RGB /F /DCT", AsText(mediatest::ScanHalfZeroed(
                                                                                  mediatest::BlankJpeg(64, 48, 3)))),
       "inline picture 1 on page 1: "},
      {"Flate whose checksum does not hold", InlinePdf("/W 8 /H 2 /BPC 8 /CS /G /F /Fl", badSum),
       "inline picture 1 on page 1: Flate data that does not hold (incorrect data check)"},
      {"no EI", PagePdf("BI /W 64 /H 48 /BPC 8 /CS /RGB /F /DCT ID " + jpeg + "\nQ\n"),
       "page 1: an inline picture cut short"},
      {"entries that are no dictionary", InlinePdf("/W 8 /H", pdfbytes::Deflated(std::string(16, 'x'))),
       "inline picture 1 on page 1: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(Fault(c.pdf).find(c.fault), std::string::npos) << Fault(c.pdf);
  }
}

// An inline picture in a coding no decoder of ours reads is noted as a
// picture stream is.
TEST(PdfInlinePicture, ACodingLeftUnreadIsNoted) {
  std::vector<std::string> notes;
  const std::string entries = kSize + " /BPC 1 /F /CCF /DP << /K -1 /EncodedByteAlign true /Columns 400 >>";
  EXPECT_EQ(Fault(InlinePdf(entries, std::string(500, 'A')), &notes), "");
  EXPECT_EQ(notes, std::vector<std::string>{"inline picture 1 on page 1: fax coding not read (Group 4 with EncodedByteAlign)"});
}

}  // namespace
