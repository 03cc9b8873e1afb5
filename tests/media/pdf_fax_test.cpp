// CCITT fax pictures inside PDFs, the most common page of a patent office:
// their data was never read, so a copy whose fax data poppler reports as
// "CCITTFax row is wrong length" or "Bad two dim code" was claimed whole.
// Each is decoded as a TIFF's fax page is, with its parameters; every
// damaged copy poppler reports, and every cut one, is refused, while the
// codings writers use (Group 4, Group 3 with and without end-of-line
// codes, byte-aligned or not, under Flate) stay whole.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/pdf/whole_file.h"
#include "tests/media/media_fixtures.h"
#include "tests/media/pdf_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 600;

// A text-like page: rows of small marks, many codes a row.
img::Bitmap FaxPage() {
  return mediatest::MakeBitmap(kWidth, kHeight, 1, [](int x, int y, int) -> uint8_t {
    const bool mark = ((x / 6) * 7 + (y / 9) * 13 + (x * y) / 97) % 5 == 0;
    return mark && y % 40 < 30 && x > 40 && x < 960 ? 0 : 255;
  });
}

// The one strip of a fax page as libtiff writes it.
std::string FaxData(const testsupport::TempDir& dir, uint16_t compression, uint32_t group3Options = 0) {
  const img::Bitmap page = FaxPage();
  const std::string path = dir / "fax.tif";
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.height);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, group3Options);
  std::vector<uint8_t> row((page.width + 7) / 8);
  for (int y = 0; y < page.height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < page.width; ++x) {
      if (page.Row(y)[x] < 128) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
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

// Group 3 data without its end-of-line codes (eleven zeros and a one), as
// writers that leave them out write it; a two-dimensional row keeps its tag.
std::string WithoutEndOfLines(const std::string& data) {
  std::string bits;
  for (const char byte : data) {
    for (int bit = 7; bit >= 0; --bit) bits += (byte >> bit & 1) != 0 ? '1' : '0';
  }
  std::string kept;
  int zeros = 0;
  for (const char bit : bits) {
    if (bit == '0') {
      ++zeros;
      continue;
    }
    // Zeros before an end-of-line code's own eleven end the row before it.
    kept.append(zeros >= 11 ? zeros - 11 : zeros, '0');
    if (zeros < 11) kept += '1';
    zeros = 0;
  }
  kept.append(zeros, '0');
  kept.append((8 - kept.size() % 8) % 8, '0');
  std::string out;
  for (std::size_t i = 0; i < kept.size(); i += 8) out += static_cast<char>(std::stoi(kept.substr(i, 8), nullptr, 2));
  return out;
}

// A one-page PDF showing the fax picture: the image's filter entries
// ("/Filter ... /DecodeParms ...") and data.
std::string FaxPdf(const std::string& filter, const std::string& data, int height = kHeight) {
  pdfbytes::Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
  d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 144] /Resources << /XObject << /Im0 5 0 R >> >> "
          "/Contents 4 0 R >>");
  d.Loose(pdfbytes::Stream("", "q 240 0 0 144 0 0 cm /Im0 Do Q\n"));
  d.Loose(pdfbytes::Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(kWidth) + " /Height " +
                               std::to_string(height) + " /BitsPerComponent 1 /ColorSpace /DeviceGray " + filter,
                           data));
  return d.Bytes();
}

std::string Fault(const std::string& pdf, const std::function<void(const std::string&)>& note = {}) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size());
  return pdf::WholePdfFault(bytes, pdf::BoundsForPages(100), note);
}

// What poppler, the reference, says while it decodes the PDF's pictures.
std::string PopplerReport(const testsupport::TempDir& dir, const std::string& pdf) {
  const std::string path = dir / "fax.pdf";
  mediatest::WriteBytes(path, std::vector<uint8_t>(pdf.begin(), pdf.end()));
  return mediatest::Run("pdfimages " + mediatest::Quote(path) + " " + mediatest::Quote(dir / "picture")).output;
}

std::string Parms(const std::string& entries) {
  return "/Filter /CCITTFaxDecode /DecodeParms << /Columns " + std::to_string(kWidth) + " " + entries + " >>";
}

struct Coding {
  const char* name;
  std::string filter;
  std::string data;
};

// The codings writers use, each with the parameters that say it.
std::vector<Coding> Codings(const testsupport::TempDir& dir) {
  const std::string g4 = FaxData(dir, COMPRESSION_CCITTFAX4);
  const std::string oneD = FaxData(dir, COMPRESSION_CCITTFAX3);
  const std::string twoD = FaxData(dir, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING);
  return {
      {"Group 4", Parms("/K -1 /Rows " + std::to_string(kHeight)), g4},
      {"Group 4, black 1, rows from the height, no end of block", Parms("/K -1 /BlackIs1 true /EndOfBlock false"),
       g4},
      {"Group 3 1-D with end-of-line codes", Parms("/K 0 /EndOfLine true"), oneD},
      {"Group 3 1-D, its end-of-line codes not declared", Parms("/K 0"), oneD},
      {"Group 3 1-D, end-of-line codes byte-aligned",
       Parms("/K 0 /EndOfLine true /EncodedByteAlign true"), FaxData(dir, COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS)},
      {"Group 3 2-D", Parms("/K 4 /Rows " + std::to_string(kHeight)), twoD},
      {"Group 3 2-D, end-of-line codes declared", Parms("/K 1 /EndOfLine true"), twoD},
      {"Group 3 2-D, end-of-line codes byte-aligned", Parms("/K 1 /EncodedByteAlign true"),
       FaxData(dir, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS)},
      {"modified Huffman without end-of-line codes", Parms("/K 0"), WithoutEndOfLines(oneD)},
      {"modified Huffman, rows byte-aligned", Parms("/K 0 /EncodedByteAlign true"),
       FaxData(dir, COMPRESSION_CCITTRLE)},
      {"Group 4 under Flate",
       "/Filter [/FlateDecode /CCITTFaxDecode] /DecodeParms [null << /K -1 /Columns " + std::to_string(kWidth) +
           " >>]",
       pdfbytes::Deflated(g4)},
  };
}

TEST(PdfFax, TheCodingsWritersUseStayWhole) {
  testsupport::TempDir dir;
  std::vector<Coding> codings = Codings(dir);
  // No mode of libtiff's decoder reads this one; it stays unread, as data
  // under a filter qpdf has no decoder for does.
  codings.push_back({"Group 3 2-D without end-of-line codes", Parms("/K 1"),
                     WithoutEndOfLines(FaxData(dir, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING))});
  for (const Coding& c : codings) {
    SCOPED_TRACE(c.name);
    const std::string pdf = FaxPdf(c.filter, c.data);
    ASSERT_EQ(PopplerReport(dir, pdf), "");
    EXPECT_EQ(Fault(pdf), "");
  }
}

// Of a seeded table of damages to the fax data of each coding (a bit
// flipped, a byte set, the data cut): every copy poppler reports, and
// every cut one, is refused.
TEST(PdfFax, EveryDamageTheReferenceReportsIsRefused) {
  testsupport::TempDir dir;
  std::vector<std::string> damaged;
  for (const Coding& c : Codings(dir)) {
    // Each fax data once: some codings differ only in what they declare.
    if (c.filter.find("FlateDecode") != std::string::npos || std::ranges::count(damaged, c.data) > 0) continue;
    damaged.push_back(c.data);
    SCOPED_TRACE(c.name);
    std::mt19937 random(97);
    int reported = 0;
    for (int i = 0; i < 18; ++i) {
      std::string data = c.data;
      const std::size_t at = random() % data.size();
      const int kind = i % 3;
      if (kind == 0) data[at] = static_cast<char>(data[at] ^ (1 << random() % 8));
      if (kind == 1) data[at] = static_cast<char>(random() % 256);
      if (kind == 2) data.resize(at);
      const std::string pdf = FaxPdf(c.filter, data);
      const std::string report = PopplerReport(dir, pdf);
      if (report.empty() && kind != 2) continue;
      ++reported;
      SCOPED_TRACE("damage " + std::to_string(i) + " at byte " + std::to_string(at) + ": " + report);
      EXPECT_NE(Fault(pdf), "");
    }
    EXPECT_GT(reported, 8);
  }
}

// A two-dimensional Group 3 picture declared with end-of-line codes whose
// first bits were damaged was taken for the coding without them, which no
// decoder of ours reads, and claimed whatever followed; poppler renders it
// blank ("Bad two dim code"). Data that does not begin as its parameters
// declare is damage.
TEST(PdfFax, DataThatDoesNotBeginWithTheDeclaredEndOfLineIsRefused) {
  testsupport::TempDir dir;
  const std::string twoD = FaxData(dir, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING);
  const std::string oneD = FaxData(dir, COMPRESSION_CCITTFAX3);
  std::mt19937 random(5);
  int refused = 0;
  for (int i = 0; i < 20; ++i) {
    const bool second = i % 2 == 1;
    std::string data = second ? oneD : twoD;
    data[random() % 2] = static_cast<char>(random() % 256);
    const std::string pdf = FaxPdf(Parms(second ? "/K 0 /EndOfLine true" : "/K 1 /EndOfLine true"), data);
    if (PopplerReport(dir, pdf).empty()) continue;
    SCOPED_TRACE("damage " + std::to_string(i));
    EXPECT_NE(Fault(pdf), "");
    ++refused;
  }
  EXPECT_GT(refused, 10);
  std::string flipped = twoD;
  flipped[0] = static_cast<char>(flipped[0] ^ 0x10);  // a one among the first code's zeros
  EXPECT_NE(Fault(FaxPdf(Parms("/K 1 /EndOfLine true"), flipped))
                .find("the data does not begin with the end-of-line code its parameters declare"),
            std::string::npos);
}

// A coding no decoder of ours reads stays unread, and the check's notes say
// so for the picture: 50 KB of random bytes under those parameters were
// claimed without a word. A picture read gets no note.
TEST(PdfFax, ACodingLeftUnreadIsNoted) {
  testsupport::TempDir dir;
  std::mt19937 random(11);
  std::string noise(50000, '\0');
  for (char& byte : noise) byte = static_cast<char>(random() % 256 | 0x01);  // no end-of-line code begins it
  const struct {
    const char* name;
    std::string filter;
    std::string data;
    const char* note;
  } cases[] = {
      {"Group 4, byte-aligned", Parms("/K -1 /EncodedByteAlign true"), noise,
       "picture /Im0 on page 1: fax coding not read (Group 4 with EncodedByteAlign)"},
      {"Group 3 2-D without end-of-line codes", Parms("/K 1"), noise,
       "picture /Im0 on page 1: fax coding not read (two-dimensional Group 3 without end-of-line codes)"},
      {"Group 4, read", Parms("/K -1"), FaxData(dir, COMPRESSION_CCITTFAX4), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> notes;
    EXPECT_EQ(Fault(FaxPdf(c.filter, c.data), [&](const std::string& text) { notes.push_back(text); }), "");
    EXPECT_EQ(notes, c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{});
  }
}

// The damage poppler reports on a Group 4 page and libtiff's decoder let
// pass: a bit flipped so that a row holds a run of no pixels. libtiff drops
// the run and decodes the rows after it as they were; poppler takes the
// row's changes as they come and decodes every row after it apart.
TEST(PdfFax, ARowWithARunOfNoPixelsIsRefused) {
  testsupport::TempDir dir;
  const std::string g4 = FaxData(dir, COMPRESSION_CCITTFAX4);
  const std::string filter = Parms("/K -1");
  int found = 0;
  for (std::size_t at = g4.size() / 3; at < g4.size() && found < 3; ++at) {
    for (int bit = 0; bit < 8 && found < 3; ++bit) {
      std::string data = g4;
      data[at] = static_cast<char>(data[at] ^ (1 << bit));
      const std::string fault = Fault(FaxPdf(filter, data));
      if (fault.find("a run of no pixels") == std::string::npos) continue;
      ++found;
      EXPECT_NE(PopplerReport(dir, FaxPdf(filter, data)), "") << fault;
    }
  }
  EXPECT_EQ(found, 3);
}

TEST(PdfFax, ParametersThePictureDoesNotDecodeByAreRefused) {
  testsupport::TempDir dir;
  const std::string g4 = FaxData(dir, COMPRESSION_CCITTFAX4);
  const struct {
    const char* name;
    std::string filter;
    int height;
    const char* fault;
  } cases[] = {
      {"fewer rows than the picture's height", Parms("/K -1 /Rows 500"), kHeight, "fax data of 500 rows"},
      {"no columns", "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 0 >>", kHeight, "fax data of 0 columns"},
      {"the default 1728 columns for data of 1000", "/Filter /CCITTFaxDecode /DecodeParms << /K -1 >>", kHeight,
       "CCITT fax image could not be decoded"},
      {"a height the data does not reach", Parms("/K -1"), kHeight + 1, "CCITT fax image could not be decoded"},
      {"Group 3 parameters for Group 4 data", Parms("/K 0"), kHeight, "CCITT fax image could not be decoded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(Fault(FaxPdf(c.filter, g4, c.height)).find(c.fault), std::string::npos)
        << Fault(FaxPdf(c.filter, g4, c.height));
  }
}

// Valid PDFs made by the common tools from a G4 TIFF, where they are
// installed.
TEST(PdfFax, GroupFourPdfsOfCommonToolsStayWhole) {
  testsupport::TempDir dir;
  const std::string tiff = dir / "page.tif";
  mediatest::WriteTiff(tiff, {FaxPage()}, mediatest::TiffKind::FaxG4, 300);
  int made = 0;
  for (const std::string tool : {"tiff2pdf -o", "img2pdf -o"}) {
    const std::string program = tool.substr(0, tool.find(' '));
    if (mediatest::Run("command -v " + program).status != 0) continue;
    const std::string pdf = dir / (program + ".pdf");
    ASSERT_EQ(mediatest::Run(tool + " " + mediatest::Quote(pdf) + " " + mediatest::Quote(tiff)).status, 0);
    const std::vector<uint8_t> bytes = mediatest::ReadBytes(pdf);
    ++made;
    SCOPED_TRACE(program);
    EXPECT_EQ(pdf::WholePdfFault(bytes, pdf::BoundsForPages(100)), "");
  }
  if (made == 0) GTEST_SKIP() << "neither tiff2pdf nor img2pdf is installed";
}

}  // namespace
