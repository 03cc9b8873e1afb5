// Page contents under a filter no reader knows (/Flatedecode, or
// [/Bogus /FlateDecode]) were claimed: the check leaves data under a
// filter it has no decoder for unread, and pdftoppm says "Unknown filter"
// and draws nothing. What a page draws (its contents, a form, a picture,
// an inline picture) under such a name is refused, naming it; a stream no
// page draws is no damage, and the standard's names and abbreviations are
// known.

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

const std::string kDrawing = "0 0 m 240 144 l S\n";
const std::string kDrawX0 = "q 200 0 0 100 20 20 cm /X0 Do Q\n";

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

std::string GreyPicture(const std::string& filter, const std::string& data) {
  return Stream("/Type /XObject /Subtype /Image /Width 16 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceGray "
                "/Filter " +
                    filter,
                data);
}

std::string InlinePicture(const std::string& filter, const std::string& data) {
  return "q 200 0 0 100 20 20 cm BI /W 16 /H 8 /BPC 8 /CS /G /F " + filter + " ID " + data + "\nEI Q\n";
}

TEST(PdfUnknownFilter, WhatAPageDrawsUnderAFilterNoReaderKnowsIsRefused) {
  testsupport::TempDir dir;
  const std::string samples(16 * 8, '\x80');
  const struct {
    const char* label;
    std::string pdf;
    const char* fault;
  } cases[] = {
      {"page contents under /Flatedecode", PagePdf(Stream("/Filter /Flatedecode", Deflated(kDrawing))),
       "page 1: object 4 0 is under /Flatedecode, a filter no reader knows"},
      {"page contents under [/Bogus /FlateDecode]", PagePdf(Stream("/Filter [/Bogus /FlateDecode]", Deflated(kDrawing))),
       "page 1: object 4 0 is under /Bogus, a filter no reader knows"},
      {"page contents under [/FlateDecode /Bogus]", PagePdf(Stream("/Filter [/FlateDecode /Bogus]", Deflated(kDrawing))),
       "page 1: object 4 0 is under /Bogus, a filter no reader knows"},
      {"a form under /Bogus",
       PagePdf(Stream("", kDrawX0), Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Filter /Bogus", kDrawing)),
       "the form of object 5 0: object 5 0 is under /Bogus, a filter no reader knows"},
      {"a picture under /Flatedecode", PagePdf(Stream("", kDrawX0), GreyPicture("/Flatedecode", Deflated(samples))),
       "picture /X0 on page 1: object 5 0 is under /Flatedecode, a filter no reader knows"},
      {"an inline picture under /Bogus", PagePdf(Stream("", InlinePicture("/Bogus", pdfbytes::HexEncoded(samples)))),
       "inline picture 1 on page 1: its data is under /Bogus, a filter no reader knows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Fault(c.pdf), c.fault);
    // So poppler says.
    const std::string path = dir.Write("unknown.pdf", c.pdf);
    EXPECT_NE(mediatest::Run("pdftoppm -r 10 " + mediatest::Quote(path) + " " + mediatest::Quote(dir / "page")).output.find(
                  "Unknown filter"),
              std::string::npos);
  }
}

TEST(PdfUnknownFilter, KnownNamesAndStreamsNoPageDrawsAreNoDamage) {
  const std::string samples(16 * 8, '\x80');
  const struct {
    const char* label;
    std::string pdf;
  } cases[] = {
      {"page contents under /FlateDecode", PagePdf(Stream("/Filter /FlateDecode", Deflated(kDrawing)))},
      {"page contents under /Fl", PagePdf(Stream("/Filter /Fl", Deflated(kDrawing)))},
      {"page contents under [/AHx /Fl]", PagePdf(Stream("/Filter [/AHx /Fl]", pdfbytes::HexEncoded(Deflated(kDrawing))))},
      {"page contents under [/A85 /LZW]",
       PagePdf(Stream("/Filter [/A85 /LZW]", pdfbytes::Ascii85Encoded(pdfbytes::LzwEncoded(kDrawing))))},
      {"page contents under /RL", PagePdf(Stream("/Filter /RL", pdfbytes::RunLengthEncoded(kDrawing)))},
      {"a picture under [/ASCIIHexDecode /RunLengthDecode]",
       PagePdf(Stream("", kDrawX0),
               GreyPicture("[/ASCIIHexDecode /RunLengthDecode]", pdfbytes::HexEncoded(pdfbytes::RunLengthEncoded(samples))))},
      {"an inline picture under [/AHx /Fl]",
       PagePdf(Stream("", InlinePicture("[/AHx /Fl]", pdfbytes::HexEncoded(Deflated(samples)))))},
      {"a stream no page draws under /Bogus", [] {
         Document d;
         d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
         d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
         d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 144] /Contents 4 0 R >>");
         d.Loose(Stream("", kDrawing));
         d.Loose(Stream("/Filter /Bogus", "private data"));
         return d.Bytes();
       }()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fault(c.pdf), "") << c.label;
  }
}

}  // namespace
