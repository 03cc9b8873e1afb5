// JPEG 2000 (JPXDecode) and JBIG2 (JBIG2Decode) pictures, as scanners
// write them into PDFs, were never read: a JPEG 2000 codestream cut in
// half or missing its last two bytes, and a JBIG2 stream cut short, were
// claimed whole, while readers fail to decode them and draw a blank page.
// Each is decoded to its end by OpenJPEG and jbig2dec, a JBIG2 picture
// with its JBIG2Globals, and counted in the page's decoding allowance.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/pdf/whole_file.h"
#include "tests/media/media_fixtures.h"
#include "tests/media/pdf_bytes.h"
#include "tests/media/picture_codings.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;

std::string AsText(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

using mediatest::Big32;
using mediatest::Jbig2Globals;

std::string Jpx(const testsupport::TempDir& dir, const std::string& extension, int bytes = 1) {
  return mediatest::Jpx(dir, extension, kWidth, kHeight, 3, bytes);
}

std::string G4Strip(const testsupport::TempDir& dir) { return mediatest::G4Strip(dir, kWidth, kHeight); }

std::string Segment(uint32_t number, int type, uint8_t page, const std::string& data) {
  return mediatest::Jbig2Segment(number, type, page, data);
}

std::string Jbig2Page(const std::string& g4) { return mediatest::Jbig2Page(g4, kWidth, kHeight); }

// A one-page PDF showing the picture of the given entries and data; the
// globals, when given, as a stream of their own.
std::string PicturePdf(const std::string& entries, const std::string& data, const std::string* globals = nullptr) {
  pdfbytes::Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
  d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 96 64] /Resources << /XObject << /Im0 5 0 R >> >> "
          "/Contents 4 0 R >>");
  d.Loose(pdfbytes::Stream("", "q 96 0 0 64 0 0 cm /Im0 Do Q\n"));
  const std::string size = "/Type /XObject /Subtype /Image /Width " + std::to_string(kWidth) + " /Height " +
                           std::to_string(kHeight) + " ";
  d.Loose(pdfbytes::Stream(size + entries + (globals ? " /DecodeParms << /JBIG2Globals 6 0 R >>" : ""), data));
  if (globals) d.Loose(pdfbytes::Stream("", *globals));
  return d.Bytes();
}

std::string JpxPdf(const std::string& jpx) { return PicturePdf("/Filter /JPXDecode", jpx); }

std::string Jbig2Pdf(const std::string& jbig2, const std::string* globals = nullptr) {
  return PicturePdf("/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode", jbig2, globals);
}

std::string Fault(const std::string& pdf) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size());
  return pdf::WholePdfFault(bytes, pdf::BoundsForPages(100));
}

std::string PopplerReport(const testsupport::TempDir& dir, const std::string& pdf) {
  const std::string path = dir / "picture.pdf";
  mediatest::WriteBytes(path, std::vector<uint8_t>(pdf.begin(), pdf.end()));
  return mediatest::Run("pdftoppm -r 20 " + mediatest::Quote(path) + " " + mediatest::Quote(dir / "page")).output;
}

// What jbig2dec's own program says of the segments, given as a PDF holds them.
mediatest::CommandResult Jbig2decReport(const testsupport::TempDir& dir, const std::string& jbig2,
                                        const std::string& globals) {
  const std::string page = dir / "page.jb2";
  const std::string shared = dir / "globals.jb2";
  mediatest::WriteBytes(page, std::vector<uint8_t>(jbig2.begin(), jbig2.end()));
  mediatest::WriteBytes(shared, std::vector<uint8_t>(globals.begin(), globals.end()));
  return mediatest::Run("jbig2dec -e -t pbm -o " + mediatest::Quote(dir / "page.pbm") + " " +
                        (globals.empty() ? "" : mediatest::Quote(shared) + " ") + mediatest::Quote(page));
}

std::string Cut(const std::string& data, std::size_t keep) { return data.substr(0, keep); }

TEST(PdfJpxJbig2, WholePicturesAreClaimed) {
  testsupport::TempDir dir;
  const std::string g4 = G4Strip(dir);
  const std::string globals = Jbig2Globals();
  for (const std::string& segments : {Jbig2Page(g4)}) {
    const mediatest::CommandResult alone = Jbig2decReport(dir, segments, "");
    ASSERT_EQ(alone.status, 0) << alone.output;
    const mediatest::CommandResult shared = Jbig2decReport(dir, segments, globals);
    ASSERT_EQ(shared.status, 0) << shared.output;
  }
  // Poppler tries a codestream as a JP2 file first, and says so.
  const std::string tried = "Syntax Error: Malformed JP2 file format: first box must be JPEG 2000 signature box";
  const struct {
    const char* name;
    std::string pdf;
    std::string poppler;  // how its report begins
  } cases[] = {
      {"a JPEG 2000 codestream", JpxPdf(Jpx(dir, ".j2k")), tried},
      {"a JP2 file", JpxPdf(Jpx(dir, ".jp2")), ""},
      {"a JP2 file of 16-bit samples", JpxPdf(Jpx(dir, ".jp2", 2)), ""},
      {"JBIG2 without globals", Jbig2Pdf(Jbig2Page(g4)), ""},
      {"JBIG2 with its globals", Jbig2Pdf(Jbig2Page(g4), &globals), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string report = PopplerReport(dir, c.pdf);
    EXPECT_EQ(report.substr(0, c.poppler.size()), c.poppler);
    if (c.poppler.empty()) {
      EXPECT_EQ(report, "");
    }
    EXPECT_EQ(Fault(c.pdf), "");
  }
}

TEST(PdfJpxJbig2, APictureCutShortIsRefused) {
  testsupport::TempDir dir;
  const std::string j2k = Jpx(dir, ".j2k");
  const std::string jp2 = Jpx(dir, ".jp2");
  const std::string page = Jbig2Page(G4Strip(dir));
  const std::string globals = Jbig2Globals();
  const std::string cutGlobals = Cut(globals, globals.size() - 1);
  const std::string jpxFault = "picture /Im0 on page 1: JPEG 2000 image could not be decoded: ";
  const std::string jbig2Fault = "picture /Im0 on page 1: JBIG2 image could not be decoded: its data cut short";
  const std::string globalsFault =
      "picture /Im0 on page 1: JBIG2 image could not be decoded: its JBIG2Globals cut short";
  const struct {
    const char* name;
    std::string pdf;
    std::string fault;
  } cases[] = {
      {"a codestream cut in half", JpxPdf(Cut(j2k, j2k.size() / 2)), jpxFault},
      {"a codestream without its last 2 bytes", JpxPdf(Cut(j2k, j2k.size() - 2)), jpxFault},
      {"a JP2 file cut in half", JpxPdf(Cut(jp2, jp2.size() / 2)), jpxFault},
      {"a JP2 file without its last 2 bytes", JpxPdf(Cut(jp2, jp2.size() - 2)), jpxFault},
      {"JBIG2 cut by a byte", Jbig2Pdf(Cut(page, page.size() - 1)), jbig2Fault},
      {"JBIG2 cut in half", Jbig2Pdf(Cut(page, page.size() / 2)), jbig2Fault},
      {"JBIG2 cut in a segment header", Jbig2Pdf(Cut(page, 34)), jbig2Fault},
      {"JBIG2 with globals, cut by a byte", Jbig2Pdf(Cut(page, page.size() - 1), &globals), jbig2Fault},
      {"JBIG2 with globals, cut in half", Jbig2Pdf(Cut(page, page.size() / 2), &globals), jbig2Fault},
      {"JBIG2 whose globals are cut by a byte", Jbig2Pdf(page, &cutGlobals), globalsFault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Fault(c.pdf).substr(0, c.fault.size()), c.fault) << Fault(c.pdf);
  }
}

// The file encrypted by qpdf with an owner password only, its stream
// data kept as it was: RC4 or AES of 128 bits, or AES of 256.
std::string Encrypted(const testsupport::TempDir& dir, const std::string& pdf, const std::string& how) {
  const std::string plain = dir / "plain.pdf";
  const std::string locked = dir / "locked.pdf";
  mediatest::WriteBytes(plain, std::vector<uint8_t>(pdf.begin(), pdf.end()));
  const mediatest::CommandResult run =
      mediatest::Run("qpdf --allow-weak-crypto --stream-data=preserve --encrypt '' owner " + how + " -- " + mediatest::Quote(plain) + " " +
                     mediatest::Quote(locked));
  EXPECT_EQ(run.status, 0) << run.output;
  return AsText(mediatest::ReadBytes(locked));
}

// Encrypted, each picture is decrypted before it is decoded, and judged alike.
TEST(PdfJpxJbig2, EncryptedPicturesAreJudgedAlike) {
  testsupport::TempDir dir;
  const std::string j2k = Jpx(dir, ".j2k");
  const std::string page = Jbig2Page(G4Strip(dir));
  const std::string globals = Jbig2Globals();
  const std::string cutGlobals = Cut(globals, globals.size() - 1);
  const struct {
    const char* name;
    std::string pdf;
    const char* fault;  // how it begins; empty: claimed
  } cases[] = {
      {"a whole codestream", JpxPdf(j2k), ""},
      {"a codestream cut in half", JpxPdf(Cut(j2k, j2k.size() / 2)), "picture /Im0 on page 1: JPEG 2000 "},
      {"a codestream without its last 2 bytes", JpxPdf(Cut(j2k, j2k.size() - 2)), "picture /Im0 on page 1: JPEG 2000 "},
      {"whole JBIG2 with globals", Jbig2Pdf(page, &globals), ""},
      {"JBIG2 cut by a byte", Jbig2Pdf(Cut(page, page.size() - 1), &globals), "picture /Im0 on page 1: JBIG2 "},
      {"JBIG2 whose globals are cut", Jbig2Pdf(page, &cutGlobals), "picture /Im0 on page 1: JBIG2 "},
  };
  for (const char* how : {"128 --use-aes=n", "128 --use-aes=y", "256"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " under " + how);
      const std::string fault = Fault(Encrypted(dir, c.pdf, how));
      EXPECT_EQ(fault.substr(0, std::string(c.fault).size()), c.fault) << fault;
      if (std::string(c.fault).empty()) {
        EXPECT_EQ(fault, "");
      }
    }
  }
}

// Damage inside whole segments is what jbig2dec reports: here a region
// segment too short for its own region information.
TEST(PdfJpxJbig2, JBig2DataJbig2decRefusesIsRefused) {
  const std::string size = Big32(kWidth) + Big32(kHeight);
  const std::string page = Segment(1, 48, 1, size + Big32(0) + Big32(0) + '\0' + std::string(2, '\0')) +
                           Segment(2, 38, 1, size + Big32(0));
  const std::string fault = Fault(Jbig2Pdf(page));
  EXPECT_NE(fault.find("picture /Im0 on page 1: JBIG2 image could not be decoded: its data: "), std::string::npos)
      << fault;
}

// What a picture's header says it decodes to is counted in the budget
// before anything is decoded, as a JPEG's is.
TEST(PdfJpxJbig2, APictureLargerThanItsBoundsIsRefusedUndecoded) {
  testsupport::TempDir dir;
  // A codestream of 16-bit RGB whose size (and its one tile's) says 12000
  // x 10000 pixels: 720 MB of samples, more than one stream may decode to.
  std::string j2k = Jpx(dir, ".j2k", 2);
  ASSERT_EQ(j2k.substr(2, 2), "\xFF\x51");
  for (const std::size_t at : {8, 24}) j2k.replace(at, 8, Big32(12000) + Big32(10000));
  EXPECT_EQ(Fault(JpxPdf(j2k)), "picture /Im0 on page 1: a stream decodes to more than 512 MiB");
  // A JBIG2 page beyond the pixel bound is refused before jbig2dec makes it.
  std::string page = Jbig2Page(G4Strip(dir));
  page.replace(11, 8, Big32(200000) + Big32(200000));
  EXPECT_NE(Fault(Jbig2Pdf(page)).find("the image is too large (200000 x 200000 pixels)"), std::string::npos)
      << Fault(Jbig2Pdf(page));
}

}  // namespace
