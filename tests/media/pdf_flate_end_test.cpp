// Flate data cut short (in half, its Adler-32 gone, only its last byte
// gone), with /Length and the cross-reference made to fit, was claimed
// whole: qpdf only warns "input stream is complete but output may still be
// valid", poppler says "Unexpected end of file in flate stream" and draws
// half a page. Every Flate stream the check decodes is whole only once it
// reaches its end with its checksum holding, wherever it stands; what
// follows that end, and a stream of no data at all, is no damage.
// So too Flate data the check never inflated, cut or with a wrong Adler-32:
// under an empty parameter list (`/DP []`, `/DecodeParms []`), which qpdf
// reads as none but which sent the stream to qpdf's own decoding, where no
// zlib check runs; under a /Predictor qpdf's decoder does not take (0, 3,
// 16, -1, one that is no integer), which poppler ignores, reading the cut
// data; and in a cross-reference stream its own table does not list, which
// qpdf reads (overlooking a wrong checksum) while the check decoded only
// what the table lists.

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

using Alter = std::function<std::string(const std::string&)>;

using pdfbytes::Fault;

// Samples of a grey picture of width x height, a gradient that deflates
// to a few hundred bytes.
std::string Gradient(int width, int height) {
  std::string samples;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) samples += static_cast<char>((x * 4 + y * 7) % 256);
  }
  return samples;
}

// The gradient's rows under a PNG predictor: each row after its tag, None
// or Sub by turns.
std::string PngRows(int width, int height) {
  const std::string samples = Gradient(width, height);
  std::string rows;
  for (int y = 0; y < height; ++y) {
    const char tag = static_cast<char>(y % 2);
    rows += tag;
    for (int x = 0; x < width; ++x) {
      const auto at = static_cast<std::size_t>(y * width + x);
      rows += tag == 0 || x == 0 ? samples[at] : static_cast<char>(samples[at] - samples[at - 1]);
    }
  }
  return rows;
}

// A page of 240 x 144 points drawing `contents`, which uses /X0 (given
// as a stream object's body), if any.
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

const std::string kDrawX0 = "q 200 0 0 100 20 20 cm /X0 Do Q\n";

std::string Picture(const std::string& entries, const std::string& data) {
  return Stream("/Type /XObject /Subtype /Image /Width 64 /Height 48 /BitsPerComponent 8 " + entries, data);
}

// Contents drawing an inline grey picture of 16 x 8 under Flate.
std::string InlineFlate(const std::string& data, const std::string& parms = "") {
  return "q 200 0 0 100 20 20 cm BI /W 16 /H 8 /BPC 8 /CS /G /F /Fl " + parms + "ID " + data + "\nEI Q\n";
}

// Page contents under Flate with `parms`, the data altered: rows of 8
// columns under a PNG predictor, each after its tag None, a blank to a
// reader that takes no predictor.
std::string ContentsPdf(const std::string& parms, const Alter& alter) {
  std::string rows;
  for (const char* row : {"0 0 m   ", "240 144 ", "l S     "}) rows += '\0' + std::string(row);
  for (int i = 0; i < 50; ++i) rows += '\0' + std::string(8, ' ');
  return PagePdf(Stream("/Filter /FlateDecode /DecodeParms " + parms, alter(Deflated(rows))));
}

// Where Flate data stands in a file, and what a fault about it is said of.
struct Place {
  std::string label;
  std::function<std::string(const Alter&)> pdf;  // the file, its Flate data altered
  const char* where;  // none: qpdf refuses it as it reads the file, in its words
  bool qpdfReads = true;  // the contents, whole
};

std::vector<Place> Places() {
  const std::string jpeg = [] {
    const std::vector<uint8_t> bytes = mediatest::BlankJpeg(64, 48, 3);
    return std::string(bytes.begin(), bytes.end());
  }();
  std::vector<Place> places = {
      {"page contents",
       [](const Alter& alter) {
         return PagePdf(Stream("/Filter /FlateDecode", alter(Deflated("0 0 m 240 144 l S\n" + std::string(400, ' ')))));
       },
       "page 1: "},
      {"a grey picture",
       [](const Alter& alter) {
         return PagePdf(Stream("", kDrawX0),
                        Picture("/ColorSpace /DeviceGray /Filter /FlateDecode", alter(Deflated(Gradient(64, 48)))));
       },
       "picture /X0 on page 1: "},
      {"a grey picture under a PNG predictor",
       [](const Alter& alter) {
         return PagePdf(Stream("", kDrawX0),
                        Picture("/ColorSpace /DeviceGray /Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns 64 >>",
                                alter(Deflated(PngRows(64, 48)))));
       },
       "picture /X0 on page 1: "},
      {"a JPEG under Flate",
       [jpeg](const Alter& alter) {
         return PagePdf(Stream("", kDrawX0),
                        Picture("/ColorSpace /DeviceRGB /Filter [/FlateDecode /DCTDecode]", alter(Deflated(jpeg))));
       },
       "picture /X0 on page 1: "},
      {"an inline picture on a page",
       [](const Alter& alter) { return PagePdf(Stream("", InlineFlate(alter(Deflated(Gradient(16, 8)))))); },
       "inline picture 1 on page 1: "},
      {"an inline picture in a form",
       [](const Alter& alter) {
         return PagePdf(Stream("", kDrawX0), Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1]",
                                                    InlineFlate(alter(Deflated(Gradient(16, 8))))));
       },
       "inline picture 1 on the form of object 5 0: "},
      {"an object stream",
       [](const Alter& alter) {
         Document d;
         d.Loose("<< /Type /Catalog /Pages 3 0 R >>");
         const int container = d.ObjectStream();
         d.Packed(container, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
         d.Packed(container, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 240 144] /Contents 5 0 R >>");
         d.Loose(Stream("", "0 0 m 240 144 l S\n"));
         d.Alter(container, alter);
         return d.Bytes();
       },
       "object stream 2: "},
      {"a cross-reference stream",
       [](const Alter& alter) {
         Document d = pdfbytes::FlatTree(1, true);
         d.AlterCrossReference(alter);
         return d.Bytes();
       },
       nullptr},
      {"a cross-reference stream its own table does not list",
       [](const Alter& alter) {
         Document d = pdfbytes::FlatTree(1, true);
         d.UnlistCrossReference();
         d.AlterCrossReference(alter);
         return d.Bytes();
       },
       nullptr},
      {"an inline picture under /DP []",
       [](const Alter& alter) { return PagePdf(Stream("", InlineFlate(alter(Deflated(Gradient(16, 8))), "/DP [] "))); },
       "inline picture 1 on page 1: "},
      {"a grey picture under /DecodeParms []",
       [](const Alter& alter) {
         return PagePdf(Stream("", kDrawX0), Picture("/ColorSpace /DeviceGray /Filter /FlateDecode /DecodeParms []",
                                                     alter(Deflated(Gradient(64, 48)))));
       },
       "picture /X0 on page 1: "},
      {"a JPEG under Flate with predictor 3",
       [jpeg](const Alter& alter) {
         return PagePdf(Stream("", kDrawX0),
                        Picture("/ColorSpace /DeviceRGB /Filter [/FlateDecode /DCTDecode] "
                                "/DecodeParms [<< /Predictor 3 /Columns 64 >> null]",
                                alter(Deflated(jpeg))));
       },
       "picture /X0 on page 1: "},
      {"page contents under a predictor that is no integer",
       [](const Alter& alter) { return ContentsPdf("<< /Predictor 12.0 /Columns 8 >>", alter); }, "page 1: ", false},
  };
  for (const char* predictor : {"0", "3", "16", "-1"}) {
    places.push_back({"page contents under predictor " + std::string(predictor),
                      [predictor](const Alter& alter) {
                        return ContentsPdf("<< /Predictor " + std::string(predictor) + " /Columns 8 >>", alter);
                      },
                      "page 1: ", false});
  }
  return places;
}

struct Cut {
  std::string label;
  Alter alter;
  const char* fault;  // none: whole
};

std::vector<Cut> Cuts() {
  static constexpr char kCutShort[] = "Flate data cut short";
  std::vector<Cut> cuts = {
      {"whole", [](const std::string& data) { return data; }, nullptr},
      {"whole, an end of line after its end", [](const std::string& data) { return data + "\r\n"; }, nullptr},
      {"cut in half", [](const std::string& data) { return data.substr(0, data.size() / 2); }, kCutShort},
      {"a wrong Adler-32",
       [](const std::string& data) {
         std::string changed = data;
         changed.back() = static_cast<char>(changed.back() ^ 1);
         return changed;
       },
       "Flate data that does not hold (incorrect data check)"},
  };
  for (const std::size_t bytes : {1, 2, 3, 4, 8}) {
    cuts.push_back({"its last " + std::to_string(bytes) + " bytes gone",
                    [bytes](const std::string& data) { return data.substr(0, data.size() - bytes); }, kCutShort});
  }
  return cuts;
}

TEST(PdfFlateEnd, FlateDataCutShortIsRefusedWhereverItStands) {
  testsupport::TempDir dir;
  for (const Place& place : Places()) {
    for (const Cut& cut : Cuts()) {
      SCOPED_TRACE(place.label + ", " + cut.label);
      const std::string pdf = place.pdf(cut.alter);
      const std::string fault = Fault(pdf);
      if (cut.fault == nullptr) {
        EXPECT_EQ(fault, "");
        // The file itself holds: only its Flate data is cut below. Contents
        // under a predictor qpdf does not take poppler reads, qpdf does not.
        const std::string path = dir.Write("whole.pdf", pdf);
        std::string report;
        if (place.qpdfReads) {
          EXPECT_TRUE(mediatest::QpdfCheckClean(path, &report)) << report;
        } else {
          const std::string poppler = "pdftoppm -r 10 " + mediatest::Quote(path) + " " + mediatest::Quote(dir / "page");
          EXPECT_EQ(mediatest::Run(poppler).output, "");
        }
      } else if (place.where == nullptr) {
        EXPECT_NE(fault, "");
      } else {
        EXPECT_NE(fault.find(std::string(place.where) + cut.fault), std::string::npos) << fault;
      }
    }
  }
}

// Every cross-reference stream qpdf reads is checked, named by its
// object, also one its own entries leave out.
TEST(PdfFlateEnd, ACrossReferenceStreamIsCheckedListedOrNot) {
  for (const bool listed : {true, false}) {
    SCOPED_TRACE(listed ? "listed" : "not listed");
    Document d = pdfbytes::FlatTree(1, true);
    if (!listed) d.UnlistCrossReference();
    EXPECT_EQ(Fault(d.Bytes()), "");
    d.AlterCrossReference([](const std::string& data) {
      std::string changed = data;
      changed.back() = static_cast<char>(changed.back() ^ 1);
      return changed;
    });
    // After the catalog, the object stream, its two objects and the contents.
    EXPECT_EQ(Fault(d.Bytes()), "object 6 0: Flate data that does not hold (incorrect data check)");
  }
}

// A Flate stream of no data at all is empty to every reader.
TEST(PdfFlateEnd, AnEmptyFlateStreamIsWhole) {
  EXPECT_EQ(Fault(PagePdf(Stream("/Filter /FlateDecode", ""))), "");
  EXPECT_NE(Fault(PagePdf(Stream("/Filter /FlateDecode", "\x78"))).find("page 1: Flate data cut short"),
            std::string::npos);
}

// Flate streams as real writers make them (qpdf's own, with object and
// cross-reference streams under a PNG predictor, and cairo's) stay whole.
TEST(PdfFlateEnd, WritersFlateStreamsAreWhole) {
  testsupport::TempDir dir;
  const Alter same = [](const std::string& data) { return data; };
  for (const Place& place : Places()) {
    SCOPED_TRACE(place.label);
    const std::string given = dir.Write("given.pdf", place.pdf(same));
    const std::string byQpdf = dir / "qpdf.pdf";
    const std::string byCairo = dir / "cairo.pdf";
    const mediatest::CommandResult qpdf =
        mediatest::Run("qpdf --object-streams=generate --recompress-flate --compression-level=9 " +
                       mediatest::Quote(given) + " " + mediatest::Quote(byQpdf));
    ASSERT_EQ(qpdf.status, 0) << qpdf.output;
    const mediatest::CommandResult cairo =
        mediatest::Run("pdftocairo -pdf " + mediatest::Quote(given) + " " + mediatest::Quote(byCairo));
    ASSERT_EQ(cairo.status, 0) << cairo.output;
    for (const std::string& path : {byQpdf, byCairo}) {
      const std::string pdf = testsupport::ReadFileBytes(path);
      ASSERT_NE(pdf.find("/FlateDecode"), std::string::npos) << path;
      EXPECT_EQ(Fault(pdf), "") << path;
    }
  }
}

}  // namespace
