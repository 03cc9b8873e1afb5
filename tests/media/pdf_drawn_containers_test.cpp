// Content streams a reader draws that are no page's and no form's (a Type
// 3 glyph, a tiling pattern, an annotation's appearance without /Subtype
// /Form) had their inline pictures left unchecked, and a mask without
// /Subtype /Image its rows: one short of its rows there was claimed, and
// poppler draws it wrong. Each is found by where it is used and checked
// as a page's contents and a picture are.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "platform/pdf/whole_file.h"
#include "tests/media/media_fixtures.h"
#include "tests/media/pdf_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

// A grey picture of 8 x 2 samples, inline, its data in hex: all 16 bytes
// or the first row only.
std::string InlineGrey(bool whole) {
  return "q 8 0 0 8 0 0 cm BI /W 8 /H 2 /BPC 8 /CS /G /F /AHx ID " +
         std::string(whole ? "00112233445566778899AABBCCDDEEFF" : "0011223344556677") + ">\nEI Q\n";
}

// A one-page PDF: the page's entries and contents, then `more` as objects
// 5, 6, ...
std::string PagePdf(const std::string& pageEntries, const std::string& contents, const std::vector<std::string>& more) {
  pdfbytes::Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
  d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 96 64] " + pageEntries + " /Contents 4 0 R >>");
  d.Loose(pdfbytes::Stream("", contents));
  for (const std::string& object : more) d.Loose(object);
  return d.Bytes();
}

std::string Type3Glyph(bool whole) {
  return PagePdf("/Resources << /Font << /F1 5 0 R >> >>", "BT /F1 12 Tf 10 10 Td (a) Tj ET\n",
                 {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] "
                  "/CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
                  "/FirstChar 97 /LastChar 97 /Widths [10] /Resources << >> >>",
                  pdfbytes::Stream("", "10 0 d0\n" + InlineGrey(whole))});
}

std::string TilingPattern(bool whole) {
  return PagePdf("/Resources << /Pattern << /P1 5 0 R >> >>", "/Pattern cs /P1 scn 0 0 96 64 re f\n",
                 {pdfbytes::Stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 8 8] "
                                   "/XStep 8 /YStep 8 /Resources << >>",
                                   InlineGrey(whole))});
}

// An annotation whose normal appearance is a stream without /Subtype, or
// one of its states.
std::string Appearance(bool whole, bool ofAState) {
  const std::string normal = ofAState ? "<< /On 6 0 R /Off 6 0 R >> >> /AS /On" : "6 0 R >>";
  return PagePdf("/Annots [5 0 R]", "",
                 {"<< /Type /Annot /Subtype /Square /Rect [0 0 50 50] /AP << /N " + normal + " >>",
                  pdfbytes::Stream("/BBox [0 0 50 50]", InlineGrey(whole))});
}

// A picture drawn by Do whose mask (object 6) names no /Subtype.
std::string Masked(const std::string& maskKey, const std::string& maskEntries, const std::string& maskData) {
  return PagePdf("/Resources << /XObject << /Im0 5 0 R >> >>", "q 96 0 0 64 0 0 cm /Im0 Do Q\n",
                 {pdfbytes::Stream("/Type /XObject /Subtype /Image /Width 8 /Height 2 /ColorSpace /DeviceGray "
                                   "/BitsPerComponent 8 " + maskKey + " 6 0 R",
                                   std::string(16, '\x40')),
                  pdfbytes::Stream(maskEntries, maskData)});
}

std::string SoftMask(bool whole) {
  return Masked("/SMask", "/Width 8 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                std::string(whole ? 16 : 8, '\x80'));
}

std::string StencilMask(bool whole) {
  return Masked("/Mask", "/Width 16 /Height 4 /ImageMask true", std::string(whole ? 8 : 4, '\x0F'));
}

using pdfbytes::Fault;

std::string PopplerReport(const testsupport::TempDir& dir, const std::string& pdf) {
  const std::string path = dir / "drawn.pdf";
  mediatest::WriteBytes(path, std::vector<uint8_t>(pdf.begin(), pdf.end()));
  return mediatest::Run("pdftoppm -r 20 " + mediatest::Quote(path) + " " + mediatest::Quote(dir / "page")).output;
}

const struct Container {
  const char* name;
  std::string (*pdf)(bool whole);
  const char* fault;  // of the copy short of its rows
} kContainers[] = {
    {"a Type 3 glyph", Type3Glyph, "inline picture 1 on glyph /a of the Type 3 font of object 5 0: "},
    {"a tiling pattern", TilingPattern, "inline picture 1 on the tiling pattern of object 5 0: "},
    {"an appearance without /Subtype /Form", [](bool whole) { return Appearance(whole, false); },
     "inline picture 1 on the appearance of the annotation of object 5 0: "},
    {"an appearance of a state", [](bool whole) { return Appearance(whole, true); },
     "inline picture 1 on the appearance of the annotation of object 5 0: "},
    {"a soft mask without /Subtype /Image", SoftMask, "the soft mask of picture /Im0 on page 1: "},
    {"a stencil mask without /Subtype /Image", StencilMask, "the mask of picture /Im0 on page 1: "},
};

TEST(PdfDrawnContainers, EachWholeOneIsClaimed) {
  testsupport::TempDir dir;
  for (const Container& c : kContainers) {
    SCOPED_TRACE(c.name);
    const std::string pdf = c.pdf(true);
    EXPECT_EQ(PopplerReport(dir, pdf), "");
    EXPECT_EQ(Fault(pdf), "");
  }
}

TEST(PdfDrawnContainers, APictureShortOfItsRowsInEachIsRefused) {
  for (const Container& c : kContainers) {
    SCOPED_TRACE(c.name);
    const std::string fault = Fault(c.pdf(false));
    EXPECT_EQ(fault.substr(0, std::string(c.fault).size()), c.fault) << fault;
    EXPECT_NE(fault.find("holds fewer than its rows"), std::string::npos) << fault;
  }
}

}  // namespace
