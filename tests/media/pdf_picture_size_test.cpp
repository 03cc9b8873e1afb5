// A picture under DCT, JPX or JBIG2 whose codec decodes fewer rows than its
// /Height (a JPEG frame of 20 rows under /Height 24, a JPEG 2000 header or
// a JBIG2 page of fewer rows), another width than its /Width, or other
// components than its colour space takes, was claimed: its data is whole,
// yet a reader draws a blank band or garbage. Nor was a JBIG2 region coded
// in MMR that holds only half its rows, its segment's length cut to match:
// jbig2dec fills the missing rows without a word (one coded by the
// arithmetic coder it reports). Each is refused beside its whole twin, in
// each container of a picture, unencrypted and under AES 256, and one of
// each codec under every encryption.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/media/encrypted_copies.h"
#include "tests/media/filter_encoders.h"
#include "tests/media/media_fixtures.h"
#include "tests/media/pdf_bytes.h"
#include "tests/media/picture_codings.h"
#include "tests/support/temp_dir.h"

namespace {

using pdfbytes::Fault;
using pdfbytes::Stream;

std::string Jpeg(int width, int height, int components) {
  const std::vector<uint8_t> bytes = mediatest::BlankJpeg(width, height, components);
  return {bytes.begin(), bytes.end()};
}

std::string Size(int width, int height) {
  return "/Width " + std::to_string(width) + " /Height " + std::to_string(height) + " ";
}

// A one-page PDF: the page's resources and contents, then `more` as
// objects 5, 6, ...
std::string PagePdf(const std::string& resources, const std::string& contents, const std::vector<std::string>& more,
                    const std::string& pageEntries = "") {
  pdfbytes::Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
  d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 96 64] /Resources << " + resources + " >> " + pageEntries +
          " /Contents 4 0 R >>");
  d.Loose(Stream("", contents));
  for (const std::string& object : more) d.Loose(object);
  return d.Bytes();
}

const std::string kDrawIm0 = "q 96 0 0 64 0 0 cm /Im0 Do Q\n";

// The page draws picture /Im0 (object 5) of the given entries and data;
// `more` follow as objects 6, ...
std::string PicturePdf(const std::string& entries, const std::string& data, const std::vector<std::string>& more = {}) {
  std::vector<std::string> objects = {Stream("/Type /XObject /Subtype /Image " + entries, data)};
  objects.insert(objects.end(), more.begin(), more.end());
  return PagePdf("/XObject << /Im0 5 0 R >>", kDrawIm0, objects);
}

std::string JpegPdf(const std::string& space, int width, int height, const std::string& jpeg,
                    const std::vector<std::string>& more = {}) {
  return PicturePdf(Size(width, height) + "/BitsPerComponent 8 /ColorSpace " + space + " /Filter /DCTDecode", jpeg,
                    more);
}

std::string JpxPdf(const std::string& entries, int width, int height, const std::string& jpx) {
  return PicturePdf(Size(width, height) + entries + "/Filter /JPXDecode", jpx);
}

// JBIG2 data with its globals (object 6), when given.
std::string Jbig2Pdf(int width, int height, const std::string& data, const std::string& globals = "") {
  const std::string entries = Size(width, height) + "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode" +
                              (globals.empty() ? "" : " /DecodeParms << /JBIG2Globals 6 0 R >>");
  return PicturePdf(entries, data, globals.empty() ? std::vector<std::string>{} : std::vector{Stream("", globals)});
}

// The picture drawn by a form (object 5) inside a form (object 6).
std::string InNestedForms(const std::string& jpeg, int height) {
  return PagePdf("/XObject << /Fm0 5 0 R >>", "/Fm0 Do\n",
                 {Stream("/Type /XObject /Subtype /Form /BBox [0 0 96 64] /Resources << /XObject << /Fm1 6 0 R >> >>",
                         "/Fm1 Do\n"),
                  Stream("/Type /XObject /Subtype /Form /BBox [0 0 96 64] /Resources << /XObject << /Im0 7 0 R >> >>",
                         kDrawIm0),
                  Stream("/Type /XObject /Subtype /Image " + Size(64, height) +
                             "/BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /DCTDecode",
                         jpeg)});
}

// A grey picture whose soft mask (object 6) is the JPEG.
std::string AsSoftMask(const std::string& jpeg, int height) {
  return PicturePdf(Size(8, 2) + "/BitsPerComponent 8 /ColorSpace /DeviceGray /SMask 6 0 R", std::string(16, '\x40'),
                    {Stream("/Type /XObject /Subtype /Image " + Size(64, height) +
                                "/BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /DCTDecode",
                            jpeg)});
}

std::string InlineJpeg(const std::string& jpeg, int height) {
  return "q 96 0 0 64 0 0 cm BI /W 64 /H " + std::to_string(height) + " /BPC 8 /CS /G /F [/AHx /DCT] ID " +
         pdfbytes::HexEncoded(jpeg) + "\nEI Q\n";
}

// An inline JPEG on the page, in a Type 3 glyph, a tiling pattern or an
// annotation's appearance.
std::string InlineOnPage(const std::string& jpeg, int height) { return PagePdf("", InlineJpeg(jpeg, height), {}); }

std::string InlineInGlyph(const std::string& jpeg, int height) {
  return PagePdf("/Font << /F1 5 0 R >>", "BT /F1 12 Tf 10 10 Td (a) Tj ET\n",
                 {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] "
                  "/CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
                  "/FirstChar 97 /LastChar 97 /Widths [10] /Resources << >> >>",
                  Stream("", "10 0 d0\n" + InlineJpeg(jpeg, height))});
}

std::string InlineInPattern(const std::string& jpeg, int height) {
  return PagePdf("/Pattern << /P1 5 0 R >>", "/Pattern cs /P1 scn 0 0 96 64 re f\n",
                 {Stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 96 64] "
                         "/XStep 96 /YStep 64 /Resources << >>",
                         InlineJpeg(jpeg, height))});
}

std::string InlineInAppearance(const std::string& jpeg, int height) {
  return PagePdf("", "", {"<< /Type /Annot /Subtype /Square /Rect [0 0 50 50] /AP << /N 6 0 R >> >>",
                          Stream("/BBox [0 0 50 50]", InlineJpeg(jpeg, height))},
                 "/Annots [5 0 R]");
}

const std::string kIcc3 = Stream("/N 3 /Alternate /DeviceRGB", std::string(128, '\0'));

struct Row {
  std::string label;
  std::string whole;     // its twin, claimed
  std::string damaged;   // empty: the row shows a whole picture only
  std::string fault;     // a part of the damaged one's refusal
  bool everyEncryption = false;  // else unencrypted and AES 256 only
};

std::vector<Row> Rows(const testsupport::TempDir& dir) {
  const std::string grey24 = Jpeg(64, 24, 1);
  const std::string grey20 = Jpeg(64, 20, 1);
  const std::string grey48 = Jpeg(64, 48, 1);
  const std::string rgb24 = Jpeg(64, 24, 3);
  const std::string cmyk24 = Jpeg(64, 24, 4);
  const std::string j2k = mediatest::Jpx(dir, ".j2k", 96, 64);
  const std::string jp2 = mediatest::Jpx(dir, ".jp2", 96, 64);
  const std::string narrowJ2k = mediatest::Jpx(dir, ".j2k", 90, 64);
  const std::string greyJp2 = mediatest::Jpx(dir, ".jp2", 96, 64, 1);
  const std::string mmr = mediatest::G4Strip(dir, 96, 64);
  const std::string page = mediatest::Jbig2Page(mmr, 96, 64);
  const std::string narrowPage = mediatest::Jbig2Page(mediatest::G4Strip(dir, 90, 64), 90, 64);
  const std::string globals = mediatest::Jbig2Globals();
  // Half the MMR data, the region segment's length cut to match: cut
  // short, or ended early by its end-of-block code as a writer that
  // stopped half way ends it.
  const std::string halfPage = mediatest::Jbig2Page(mmr.substr(0, mmr.size() / 2), 96, 64);
  const std::string endedPage = mediatest::Jbig2Page(mediatest::G4Strip(dir, 96, 32), 96, 64);
  const std::string arith = mediatest::Jbig2Arith(96, 64);
  const std::string arithPage = mediatest::Jbig2Page(arith, 96, 64, false);
  const std::string halfArithPage = mediatest::Jbig2Page(arith.substr(0, arith.size() / 2), 96, 64, false);
  const std::string frame = "its JPEG frame";
  const std::string indexed = "[/Indexed /DeviceRGB 1 <000000FFFFFF>]";
  std::vector<Row> rows = {
      // JPEG frames against the picture's size and colour space.
      {"a JPEG of 20 rows under /Height 24", JpegPdf("/DeviceGray", 64, 24, grey24),
       JpegPdf("/DeviceGray", 64, 24, grey20), frame, true},
      {"a JPEG of 24 rows under /Height 48", JpegPdf("/DeviceGray", 64, 48, grey48),
       JpegPdf("/DeviceGray", 64, 48, grey24), frame},
      {"a JPEG 64 wide under /Width 60", JpegPdf("/DeviceGray", 64, 24, grey24), JpegPdf("/DeviceGray", 60, 24, grey24),
       frame},
      {"a JPEG 64 wide under /Width 72", JpegPdf("/DeviceGray", 64, 24, grey24), JpegPdf("/DeviceGray", 72, 24, grey24),
       frame},
      {"a JPEG of more rows than /Height", JpegPdf("/DeviceGray", 64, 20, grey24), "", ""},
      {"an RGB JPEG under /DeviceGray", JpegPdf("/DeviceRGB", 64, 24, rgb24), JpegPdf("/DeviceGray", 64, 24, rgb24),
       frame},
      {"a grey JPEG under /DeviceRGB", JpegPdf("/DeviceGray", 64, 24, grey24), JpegPdf("/DeviceRGB", 64, 24, grey24),
       frame},
      {"a CMYK JPEG under /DeviceRGB", JpegPdf("/DeviceCMYK", 64, 24, cmyk24), JpegPdf("/DeviceRGB", 64, 24, cmyk24),
       frame},
      {"a grey JPEG under /ICCBased of 3 components", JpegPdf("[/ICCBased 6 0 R]", 64, 24, rgb24, {kIcc3}),
       JpegPdf("[/ICCBased 6 0 R]", 64, 24, grey24, {kIcc3}), frame},
      {"an RGB JPEG under /Indexed", JpegPdf(indexed, 64, 24, grey24), JpegPdf(indexed, 64, 24, rgb24), frame},
      // JPEG 2000 headers, as a codestream and as a JP2 file.
      {"a codestream of 64 rows under /Height 80", JpxPdf("", 96, 64, j2k), JpxPdf("", 96, 80, j2k),
       "its JPEG 2000 header"},
      {"a JP2 file of 64 rows under /Height 80", JpxPdf("", 96, 64, jp2), JpxPdf("", 96, 80, jp2),
       "its JPEG 2000 header", true},
      {"a codestream 90 wide under /Width 96", JpxPdf("", 90, 64, narrowJ2k), JpxPdf("", 96, 64, narrowJ2k),
       "its JPEG 2000 header"},
      {"a JP2 file of RGB under /DeviceCMYK", JpxPdf("/ColorSpace /DeviceRGB ", 96, 64, jp2),
       JpxPdf("/ColorSpace /DeviceCMYK ", 96, 64, jp2), "its JPEG 2000 header"},
      {"a grey JP2 file without /ColorSpace", JpxPdf("", 96, 64, greyJp2), "", ""},
      {"a JP2 file of a palette of RGB under /DeviceRGB",
       JpxPdf("/ColorSpace /DeviceRGB ", 96, 64, mediatest::JpxWithPalette(greyJp2)), "", ""},
      // JBIG2 pages, with and without globals.
      {"a JBIG2 page of 64 rows under /Height 80", Jbig2Pdf(96, 64, page), Jbig2Pdf(96, 80, page), "its JBIG2 page"},
      {"a JBIG2 page of 64 rows under /Height 80, with globals", Jbig2Pdf(96, 64, page, globals),
       Jbig2Pdf(96, 80, page, globals), "its JBIG2 page", true},
      {"a JBIG2 page 90 wide under /Width 96", Jbig2Pdf(90, 64, narrowPage), Jbig2Pdf(96, 64, narrowPage),
       "its JBIG2 page"},
      // An MMR region holding half its data, its segment's length matching.
      {"a JBIG2 MMR region of half its data", Jbig2Pdf(96, 64, page), Jbig2Pdf(96, 64, halfPage), "MMR"},
      {"a JBIG2 MMR region of half its data, with globals", Jbig2Pdf(96, 64, page, globals),
       Jbig2Pdf(96, 64, halfPage, globals), "MMR"},
      {"a JBIG2 MMR region of half its rows, then its end", Jbig2Pdf(96, 64, page), Jbig2Pdf(96, 64, endedPage),
       "MMR"},
      {"a JBIG2 MMR region of half its rows, then its end, with globals", Jbig2Pdf(96, 64, page, globals),
       Jbig2Pdf(96, 64, endedPage, globals), "MMR", true},
      // The arithmetic-coded region alike: jbig2dec says its data ends before its marker.
      {"a JBIG2 arithmetic-coded region of half its data", Jbig2Pdf(96, 64, arithPage),
       Jbig2Pdf(96, 64, halfArithPage), "terminating marker"},
      {"a JBIG2 arithmetic-coded region of half its data, with globals", Jbig2Pdf(96, 64, arithPage, globals),
       Jbig2Pdf(96, 64, halfArithPage, globals), "terminating marker", true},
  };
  // A JPEG of 20 rows under /Height 24 in each container of a picture.
  const struct {
    const char* name;
    std::string (*pdf)(const std::string& jpeg, int height);
  } containers[] = {
      {"in a form inside a form", InNestedForms}, {"as a soft mask", AsSoftMask},
      {"inline on the page", InlineOnPage},       {"inline in a Type 3 glyph", InlineInGlyph},
      {"inline in a tiling pattern", InlineInPattern}, {"inline in an appearance", InlineInAppearance},
  };
  for (const auto& c : containers) {
    rows.push_back({std::string("a JPEG of 20 rows under /Height 24, ") + c.name, c.pdf(grey24, 24), c.pdf(grey20, 24),
                    frame});
  }
  return rows;
}

TEST(PdfPictureSize, APictureItsCodecDecodesShortOfItsDictionaryIsRefused) {
  testsupport::TempDir dir;
  const std::vector<Row> rows = Rows(dir);
  for (const mediatest::Encryption& encryption : mediatest::Encryptions()) {
    const std::string how = encryption.label;
    for (const Row& row : rows) {
      if (!row.everyEncryption && how != "unencrypted" && how != "AES 256") continue;
      SCOPED_TRACE(std::string(encryption.label) + ", " + row.label);
      EXPECT_EQ(Fault(mediatest::Encrypted(row.whole, encryption, dir)), "");
      if (row.damaged.empty()) continue;
      const std::string fault = Fault(mediatest::Encrypted(row.damaged, encryption, dir));
      EXPECT_NE(fault.find(row.fault), std::string::npos) << fault;
    }
  }
}

}  // namespace
