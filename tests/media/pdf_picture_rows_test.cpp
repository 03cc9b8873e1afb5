// A picture whose stream was whole but held fewer bytes than its rows (a
// 50 x 50 grey picture under Flate with 1,250 of its 2,500) was claimed,
// though the same bytes as a TIFF strip are refused; readers draw the rest
// of it blank. A picture holds its rows in a PDF as in a TIFF, whatever
// its filters decode, for an image and an inline picture; more bytes than
// its rows are no damage, and pictures as writers make them stay whole.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/pdf/whole_file.h"
#include "tests/media/media_fixtures.h"
#include "tests/media/pdf_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using pdfbytes::Deflated;
using pdfbytes::Document;
using pdfbytes::Stream;

using pdfbytes::Fault;

std::string Fault(const std::vector<uint8_t>& pdf) { return Fault(std::string(pdf.begin(), pdf.end())); }

std::string Bytes(std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>((i * 7 + i / 50 * 3) % 256);
  return bytes;
}

// A page drawing /X0, a picture of `entries` (its size, colour and
// filters) and data; an ICC profile of four components as object 6.
std::string PicturePdf(const std::string& entries, const std::string& data) {
  Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
  d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 144] /Resources << /XObject << /X0 5 0 R >> >> "
          "/Contents 4 0 R >>");
  d.Loose(Stream("", "q 200 0 0 100 20 20 cm /X0 Do Q\n"));
  d.Loose(Stream("/Type /XObject /Subtype /Image " + entries, data));
  d.Loose(Stream("/N 4 /Alternate /DeviceCMYK", std::string(128, '\0')));
  return d.Bytes();
}

// A page drawing an inline picture.
std::string InlinePdf(const std::string& entries, const std::string& data) {
  Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
  d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 144] /Contents 4 0 R >>");
  d.Loose(Stream("", "q 200 0 0 100 20 20 cm BI " + entries + " ID " + data + "\nEI Q\n"));
  return d.Bytes();
}

// Rows of `rowBytes` each under a PNG predictor (tag None).
std::string PngRows(const std::string& samples, std::size_t rowBytes) {
  std::string rows;
  for (std::size_t at = 0; at < samples.size(); at += rowBytes) rows += '\0' + samples.substr(at, rowBytes);
  return rows;
}

TEST(PdfPictureRows, APictureHoldsItsRows) {
  const std::string grey = "/Width 50 /Height 50 /BitsPerComponent 8 /ColorSpace /DeviceGray";
  const struct {
    const char* label;
    std::function<std::string(const std::string&)> pdf;  // of the picture's samples
    std::size_t rows;                                    // the bytes its rows need
    const char* where;
    std::size_t shortBy = 1;  // a predictor's rows come whole: qpdf fills the last one out
  } cases[] = {
      {"grey under Flate",
       [&](const std::string& s) { return PicturePdf(grey + " /Filter /FlateDecode", Deflated(s)); }, 2500,
       "picture /X0 on page 1: "},
      {"grey, not compressed", [&](const std::string& s) { return PicturePdf(grey, s); }, 2500,
       "picture /X0 on page 1: "},
      {"RGB under Flate and a PNG predictor",
       [](const std::string& s) {
         return PicturePdf("/Width 50 /Height 50 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /FlateDecode "
                           "/DecodeParms << /Predictor 15 /Colors 3 /Columns 50 >>",
                           Deflated(PngRows(s, 150)));
       },
       7500, "picture /X0 on page 1: ", 150},
      {"a mask of a bit a pixel",
       [](const std::string& s) {
         return PicturePdf("/Width 50 /Height 50 /ImageMask true /Filter /FlateDecode", Deflated(s));
       },
       350, "the picture of object 5 0: "},  // named by its object
      {"16-bit samples of an ICC profile of four",
       [](const std::string& s) {
         return PicturePdf("/Width 50 /Height 50 /BitsPerComponent 16 /ColorSpace [/ICCBased 6 0 R] /Filter /Fl",
                           Deflated(s));
       },
       20000, "picture /X0 on page 1: "},
      {"4-bit indexes",
       [](const std::string& s) {
         return PicturePdf("/Width 50 /Height 50 /BitsPerComponent 4 "
                           "/ColorSpace [/Indexed /DeviceRGB 1 <000000FFFFFF>] /Filter /FlateDecode",
                           Deflated(s));
       },
       1250, "picture /X0 on page 1: "},
      {"an inline grey picture under Flate",
       [](const std::string& s) { return InlinePdf("/W 50 /H 50 /BPC 8 /CS /G /F /Fl", Deflated(s)); }, 2500,
       "inline picture 1 on page 1: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Fault(c.pdf(Bytes(c.rows))), "");
    // Padding past the rows is no damage.
    EXPECT_EQ(Fault(c.pdf(Bytes(c.rows + 100))), "");
    for (const std::size_t held : {c.rows / 2, c.rows - c.shortBy}) {
      const std::string fault = Fault(c.pdf(Bytes(held)));
      const std::string expected = std::string(c.where) + "holds fewer than its rows (" + std::to_string(held) +
                                   " of " + std::to_string(c.rows) + " bytes)";
      EXPECT_NE(fault.find(expected), std::string::npos) << fault;
    }
  }
}

// Pictures as writers make them stay whole: grey, RGB, a mask and indexes
// written again by qpdf and by cairo, and grey, RGB and alpha PNGs as
// img2pdf writes them (a picture and its soft mask), where it is installed.
TEST(PdfPictureRows, WritersPicturesHoldTheirRows) {
  testsupport::TempDir dir;
  std::vector<std::string> given;
  const struct {
    const char* name;
    std::string entries;
    std::size_t rows;
  } pictures[] = {
      {"grey", "/BitsPerComponent 8 /ColorSpace /DeviceGray", 1500},
      {"rgb", "/BitsPerComponent 8 /ColorSpace /DeviceRGB", 4500},
      {"mask", "/ImageMask true", 210},
      {"indexes", "/BitsPerComponent 4 /ColorSpace [/Indexed /DeviceRGB 1 <000000FFFFFF>]", 750},
  };
  for (const auto& p : pictures) {
    const std::string pdf =
        PicturePdf("/Width 50 /Height 30 " + p.entries + " /Filter /FlateDecode", Deflated(Bytes(p.rows)));
    given.push_back(dir.Write(std::string(p.name) + ".pdf", pdf));
  }
  if (mediatest::Run("command -v img2pdf").status == 0) {
    for (const int channels : {1, 3}) {
      const std::string png = dir / ("png" + std::to_string(channels) + ".png");
      const img::Bitmap b = mediatest::MakeBitmap(50, 30, channels, [](int x, int y, int c) {
        return static_cast<uint8_t>((x * 5 + y * 3 + c * 60) % 256);
      });
      mediatest::WritePng(png, b, channels == 3 ? [](int x, int) { return static_cast<uint8_t>(x * 5); }
                                                 : std::function<uint8_t(int, int)>());
      const std::string pdf = png + ".pdf";
      ASSERT_EQ(mediatest::Run("img2pdf -o " + mediatest::Quote(pdf) + " " + mediatest::Quote(png)).status, 0);
      given.push_back(pdf);
    }
  }
  std::vector<std::string> made = given;
  for (const std::string& pdf : given) {
    for (const std::string& tool : {std::string("qpdf --object-streams=generate --recompress-flate"),
                                    std::string("pdftocairo -pdf")}) {
      const std::string out = pdf + "." + tool.substr(0, tool.find(' ')) + ".pdf";
      ASSERT_EQ(mediatest::Run(tool + " " + mediatest::Quote(pdf) + " " + mediatest::Quote(out)).status, 0) << tool;
      made.push_back(out);
    }
  }
  for (const std::string& pdf : made) {
    SCOPED_TRACE(pdf);
    EXPECT_EQ(Fault(mediatest::ReadBytes(pdf)), "");
  }
}

}  // namespace
