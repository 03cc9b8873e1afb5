// A stream under /Filter [/Crypt /FlateDecode] with Identity parameters,
// or none, was left unread after its /Crypt: Flate data cut in half there
// was claimed, where poppler says "Unexpected end of file in flate stream"
// and draws half a page. A /Crypt whose parameters qpdf's filter takes
// passes its data on (qpdf decrypts what it names as it reads the raw
// data), and every filter after it is decoded to its end.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/pdf/whole_file.h"
#include "tests/media/filter_encoders.h"
#include "tests/media/media_fixtures.h"
#include "tests/media/pdf_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using pdfbytes::Deflated;
using pdfbytes::Document;
using pdfbytes::Stream;

using pdfbytes::Fault;

std::string Drawing() {
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += std::to_string(i * 6) + " 0 m 240 " + std::to_string(144 - i) + " l S\n";
  return lines;
}

std::string Half(const std::string& data) { return data.substr(0, data.size() / 2); }

// One page of 240 x 144 points drawing `contents`, which may draw /X0,
// the object after it.
std::string PagePdf(const std::string& contents, const std::string& x0 = "") {
  Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
  d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 144]" +
          std::string(x0.empty() ? "" : " /Resources << /XObject << /X0 5 0 R >> >>") + " /Contents 4 0 R >>");
  d.Loose(contents);
  if (!x0.empty()) d.Loose(x0);
  return d.Bytes();
}

std::string GreyPicture(const std::string& entries, const std::string& data) {
  return Stream("/Type /XObject /Subtype /Image /Width 64 /Height 48 /BitsPerComponent 8 /ColorSpace /DeviceGray " +
                    entries,
                data);
}

const std::string kDrawX0 = "q 200 0 0 100 20 20 cm /X0 Do Q\n";

// The ways a /Crypt filter is written with Identity parameters or none.
std::vector<std::pair<const char*, std::string>> CryptForms(const std::string& after) {
  return {
      {"no parameters", "/Filter [/Crypt " + after + "]"},
      {"null parameters", "/Filter [/Crypt " + after + "] /DecodeParms [null null]"},
      {"Identity", "/Filter [/Crypt " + after + "] /DecodeParms [<< /Type /CryptFilterDecodeParms /Name /Identity >> null]"},
      {"Identity without /Type", "/Filter [/Crypt " + after + "] /DecodeParms [<< /Name /Identity >> null]"},
  };
}

TEST(PdfCryptFilter, TheFiltersAfterACryptAreDecodedToTheirEnd) {
  testsupport::TempDir dir;
  for (const auto& [label, entries] : CryptForms("/FlateDecode")) {
    SCOPED_TRACE(label);
    const std::string whole = PagePdf(Stream(entries, Deflated(Drawing())));
    EXPECT_EQ(Fault(whole), "");
    std::string report;
    EXPECT_TRUE(mediatest::QpdfCheckClean(dir.Write("whole.pdf", whole), &report)) << report;
    EXPECT_EQ(Fault(PagePdf(Stream(entries, Half(Deflated(Drawing()))))),
              "page 1: Flate data cut short (its end and checksum are missing)");
    // A picture's rows are counted after its /Crypt too.
    const std::string rows(64 * 48, '\x80');
    EXPECT_EQ(Fault(PagePdf(Stream("", kDrawX0), GreyPicture(entries, Deflated(rows)))), "");
    EXPECT_NE(Fault(PagePdf(Stream("", kDrawX0), GreyPicture(entries, Deflated(Half(rows))))).find("picture /X0 on page 1: "),
              std::string::npos);
  }
  for (const auto& [label, entries] : CryptForms("/LZWDecode")) {
    SCOPED_TRACE(std::string("LZW, ") + label);
    EXPECT_EQ(Fault(PagePdf(Stream(entries, pdfbytes::LzwEncoded(Drawing())))), "");
    EXPECT_EQ(Fault(PagePdf(Stream(entries, Half(pdfbytes::LzwEncoded(Drawing()))))),
              "page 1: LZW data cut short (its end-of-data code is missing)");
  }
}

}  // namespace
