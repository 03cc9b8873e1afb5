// LZW data under parameters qpdf's decoder refuses (/EarlyChange 1.0,
// /Predictor 1.0, a predictor it does not take) was left unread: page
// contents cut in half were claimed, where poppler, which reads such
// parameters as none, draws half a page. As Flate data under such
// parameters is inflated to its end, LZW data is decoded to its end code
// without them, its code widths as readers take them. So too Flate and LZW
// data under a parameter list longer or shorter than the filters, which
// qpdf refuses for the whole stream and readers read item by item.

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

using pdfbytes::Document;
using pdfbytes::Stream;

using pdfbytes::Fault;

// Rows of 8 columns as a PNG predictor's, each after its tag None: a blank
// to a reader that takes no predictor.
std::string Rows() {
  std::string rows;
  for (const char* row : {"0 0 m   ", "240 144 ", "l S     "}) rows += '\0' + std::string(row);
  for (int i = 0; i < 200; ++i) rows += '\0' + std::string(8, ' ');
  return rows;
}

// One page drawing `contents`, which may draw /X0, the object after it;
// then the objects from 6 on.
std::string PagePdf(const std::string& contents, const std::string& x0 = "", const std::vector<std::string>& more = {}) {
  Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
  d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 144]" +
          std::string(x0.empty() ? "" : " /Resources << /XObject << /X0 5 0 R >> >>") + " /Contents 4 0 R >>");
  d.Loose(contents);
  d.Loose(x0.empty() ? "null" : x0);
  for (const std::string& object : more) d.Loose(object);
  return d.Bytes();
}

struct Parms {
  const char* entries;
  bool earlyChange;  // how the data's codes widen
};

const Parms kRefused[] = {
    {"<< /EarlyChange 1.0 >>", true},
    {"<< /Predictor 1.0 >>", true},
    {"<< /Predictor 12.0 /Columns 8 >>", true},
    {"<< /EarlyChange 0 /Predictor 1.0 >>", false},
    {"<< /Predictor 3 /Columns 8 >>", true},
    {"<< /Predictor 16 /Columns 8 >>", true},
    {"<< /Predictor 0 /Columns 8 >>", true},
    {"<< /Predictor -1 /Columns 8 >>", true},
};

struct Cut {
  const char* label;
  std::size_t keep;  // of the data's bytes; 0: all
  bool half;
};

const Cut kCuts[] = {{"whole", 0, false}, {"cut in half", 0, true}, {"its last byte gone", 1, false},
                     {"its last 2 bytes gone", 2, false}};

std::string Apply(const Cut& cut, const std::string& data) {
  if (cut.half) return data.substr(0, data.size() / 2);
  return data.substr(0, data.size() - cut.keep);
}

TEST(PdfDecodeParms, LzwUnderParametersQpdfRefusesIsDecodedToItsEnd) {
  testsupport::TempDir dir;
  for (const Parms& parms : kRefused) {
    for (const Cut& cut : kCuts) {
      SCOPED_TRACE(std::string(parms.entries) + ", " + cut.label);
      const std::string data = Apply(cut, pdfbytes::LzwEncoded(Rows(), parms.earlyChange));
      const std::string pdf = PagePdf(Stream("/Filter /LZWDecode /DecodeParms " + std::string(parms.entries), data));
      const std::string fault = Fault(pdf);
      if (std::string(cut.label) == "whole") {
        EXPECT_EQ(fault, "");
        // poppler reads it whole, taking the parameters as none.
        const std::string path = dir.Write("whole.pdf", pdf);
        EXPECT_EQ(mediatest::Run("pdftoppm -r 10 " + mediatest::Quote(path) + " " + mediatest::Quote(dir / "page")).output,
                  "");
      } else {
        EXPECT_EQ(fault, "page 1: LZW data cut short (its end-of-data code is missing)");
      }
    }
  }
}

// So too a picture's, in a chain.
TEST(PdfDecodeParms, APictureUnderSuchParametersIsDecodedToItsEnd) {
  const std::string samples(64 * 48, '\x40');
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut in half" : "whole");
    std::string data = pdfbytes::LzwEncoded(samples);
    if (cut) data.resize(data.size() / 2);
    const std::string picture = Stream(
        "/Type /XObject /Subtype /Image /Width 64 /Height 48 /BitsPerComponent 8 /ColorSpace /DeviceGray "
        "/Filter [/ASCIIHexDecode /LZWDecode] /DecodeParms [null << /Predictor 1.0 >>]",
        pdfbytes::HexEncoded(data));
    EXPECT_EQ(Fault(PagePdf(Stream("", "q 200 0 0 100 20 20 cm /X0 Do Q\n"), picture)),
              cut ? "picture /X0 on page 1: LZW data cut short (its end-of-data code is missing)" : "");
  }
}

// The forms a parameter list takes beside Flate or LZW, as readers read
// them: the cut is refused, the whole claimed.
TEST(PdfDecodeParms, EveryFormOfParametersIsReadAsReadersReadIt) {
  const std::string drawing = "0 0 m 240 144 l S\n" + std::string(300, ' ');
  const auto half = [](const std::string& data) { return data.substr(0, data.size() / 2); };
  const std::string flate = pdfbytes::Deflated(drawing);
  const std::string lzw = pdfbytes::LzwEncoded(drawing);
  const std::string lzw0 = pdfbytes::LzwEncoded(drawing, false);
  const std::string flateCut = "page 1: Flate data cut short (its end and checksum are missing)";
  const std::string lzwCut = "page 1: LZW data cut short (its end-of-data code is missing)";
  const struct {
    const char* label;
    std::string entries;
    std::string data;
    std::string fault;  // of the data cut in half
  } cases[] = {
      {"Flate, an empty list", "/Filter /FlateDecode /DecodeParms []", flate, flateCut},
      {"LZW, an empty list", "/Filter /LZWDecode /DecodeParms []", lzw, lzwCut},
      {"Flate, a list of two", "/Filter /FlateDecode /DecodeParms [null << /Predictor 12 >>]", flate, flateCut},
      {"LZW, a list of two", "/Filter /LZWDecode /DecodeParms [<< /EarlyChange 0 >> null]", lzw0, lzwCut},
      {"LZW in hex, a list of one", "/Filter [/ASCIIHexDecode /LZWDecode] /DecodeParms [null]",
       pdfbytes::HexEncoded(lzw), lzwCut},
      {"Flate in hex, a list of three", "/Filter [/AHx /Fl] /DecodeParms [null null null]",
       pdfbytes::HexEncoded(flate), flateCut},
      {"LZW, its parameters indirect", "/Filter /LZWDecode /DecodeParms 6 0 R", lzw0, lzwCut},
      {"LZW, a list of indirect parameters", "/Filter [/LZWDecode] /DecodeParms [6 0 R]", lzw0, lzwCut},
      {"LZW, an integer given as a real", "/Filter /LZWDecode /DecodeParms << /EarlyChange 0.0 >>", lzw, lzwCut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<std::string> more = {"<< /EarlyChange 0 >>"};
    EXPECT_EQ(Fault(PagePdf(Stream(c.entries, c.data), "", more)), "");
    // Cut in half: inside the hex, the data it holds.
    const bool hex = c.entries.find("Hex") != std::string::npos || c.entries.find("AHx") != std::string::npos;
    const std::string cut = hex ? pdfbytes::HexEncoded(half(c.entries.find("LZW") != std::string::npos ? lzw : flate))
                                : half(c.data);
    EXPECT_EQ(Fault(PagePdf(Stream(c.entries, cut), "", more)), c.fault);
  }
}

}  // namespace
