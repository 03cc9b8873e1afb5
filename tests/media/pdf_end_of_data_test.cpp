// Page contents under LZW, RunLength, ASCIIHex or ASCII85 cut before their
// end-of-data marker (in half, by 1 to 10 bytes) were claimed whole:
// qpdf's decoders stop at the marker but never ask for it, and poppler
// then reports "Leftover args" or "Unknown operator". Data under these
// filters is whole only once it reaches its marker, on every stage of a
// chain and wherever the stream stands; what follows the marker is no
// damage. Pillow writes its pictures under ASCIIHexDecode without ">":
// such a picture is whole when its digits hold all its rows.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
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

using Cut = std::function<std::string(const std::string&)>;

using pdfbytes::Fault;

// Samples of a grey picture of width x height, a noise
// whose LZW table passes 2047 entries.
std::string Noise(int width, int height) {
  std::string samples(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), '\0');
  uint32_t state = 12345;
  for (char& sample : samples) {
    state = state * 1103515245u + 12345u;
    sample = static_cast<char>((state >> 16) & 0xff);
  }
  return samples;
}

std::string Drawing() {
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += std::to_string(i * 6) + " 0 m 240 " + std::to_string(144 - i) + " l S\n";
  return lines;
}

// One page of 240 x 144 points drawing `contents` with the given
// resources, and the objects from 5 on.
std::string PagePdf(const std::string& contents, const std::string& resources = "",
                    const std::vector<std::string>& more = {}) {
  Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
  d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 144]" +
          (resources.empty() ? std::string() : " /Resources << " + resources + " >>") + " /Contents 4 0 R >>");
  d.Loose(contents);
  for (const std::string& object : more) d.Loose(object);
  return d.Bytes();
}

const std::string kDrawX0 = "q 200 0 0 100 20 20 cm /X0 Do Q\n";

// A filter or chain as a stream names it and as an inline picture does,
// and its data: `cut` applied where the test cuts it.
struct Filter {
  const char* label;
  std::string entries;        // of a stream
  std::string inlineEntries;  // of an inline picture
  std::function<std::string(const std::string&, const Cut&)> encode;
  const char* fault;  // what a cut is called
  bool hexLast;       // ASCIIHex is the last filter: a picture cut only of its ">" holds its rows
};

std::vector<Filter> Filters() {
  using namespace pdfbytes;
  return {
      {"LZW", "/Filter /LZWDecode", "/F /LZW", [](const std::string& d, const Cut& cut) { return cut(LzwEncoded(d)); },
       "LZW data cut short", false},
      {"LZW, EarlyChange 0", "/Filter /LZWDecode /DecodeParms << /EarlyChange 0 >>",
       "/F /LZW /DP << /EarlyChange 0 >>",
       [](const std::string& d, const Cut& cut) { return cut(LzwEncoded(d, false)); }, "LZW data cut short", false},
      {"RunLength", "/Filter /RunLengthDecode", "/F /RL",
       [](const std::string& d, const Cut& cut) { return cut(RunLengthEncoded(d)); }, "RunLength data cut short",
       false},
      {"ASCIIHex", "/Filter /ASCIIHexDecode", "/F /AHx",
       [](const std::string& d, const Cut& cut) { return cut(HexEncoded(d)); }, "ASCIIHex data cut short", true},
      {"ASCII85", "/Filter /ASCII85Decode", "/F /A85",
       [](const std::string& d, const Cut& cut) { return cut(Ascii85Encoded(d)); }, "ASCII85 data cut short", false},
      {"LZW in ASCII85, the ASCII85 cut", "/Filter [/ASCII85Decode /LZWDecode]", "/F [/A85 /LZW]",
       [](const std::string& d, const Cut& cut) { return cut(Ascii85Encoded(LzwEncoded(d))); },
       "ASCII85 data cut short", false},
      {"LZW in ASCII85, the LZW cut", "/Filter [/ASCII85Decode /LZWDecode]", "/F [/A85 /LZW]",
       [](const std::string& d, const Cut& cut) { return Ascii85Encoded(cut(LzwEncoded(d))); },
       "LZW data cut short", false},
      {"RunLength in ASCIIHex, the RunLength cut", "/Filter [/ASCIIHexDecode /RunLengthDecode]",
       "/F [/AHx /RL]", [](const std::string& d, const Cut& cut) { return HexEncoded(cut(RunLengthEncoded(d))); },
       "RunLength data cut short", false},
      {"hex in LZW, the hex cut", "/Filter [/LZWDecode /ASCIIHexDecode]", "/F [/LZW /AHx]",
       [](const std::string& d, const Cut& cut) { return LzwEncoded(cut(HexEncoded(d))); },
       "ASCIIHex data cut short", true},
  };
}

// Where the stream stands, and what a fault about it is said of.
struct Place {
  const char* label;
  std::function<std::string(const Filter&, const Cut&)> pdf;
  const char* where;
  bool picture;
};

std::string Picture(const Filter& filter, const Cut& cut) {
  return Stream("/Type /XObject /Subtype /Image /Width 64 /Height 48 /BitsPerComponent 8 /ColorSpace /DeviceGray " +
                    filter.entries,
                filter.encode(Noise(64, 48), cut));
}

std::string Inline(const Filter& filter, const Cut& cut) {
  return "q 200 0 0 100 20 20 cm BI /W 16 /H 8 /BPC 8 /CS /G " + filter.inlineEntries + " ID " +
         filter.encode(Noise(16, 8), cut) + "\nEI Q\n";
}

std::vector<Place> Places() {
  return {
      {"page contents",
       [](const Filter& f, const Cut& cut) { return PagePdf(Stream(f.entries, f.encode(Drawing(), cut))); }, "page 1: ",
       false},
      {"a grey picture",
       [](const Filter& f, const Cut& cut) {
         return PagePdf(Stream("", kDrawX0), "/XObject << /X0 5 0 R >>", {Picture(f, cut)});
       },
       "picture /X0 on page 1: ", true},
      {"a form",
       [](const Filter& f, const Cut& cut) {
         return PagePdf(Stream("", kDrawX0), "/XObject << /X0 5 0 R >>",
                        {Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] " + f.entries, f.encode(Drawing(), cut))});
       },
       "the form of object 5 0: ", false},
      {"an inline picture on a page",
       [](const Filter& f, const Cut& cut) { return PagePdf(Stream("", Inline(f, cut))); }, "inline picture 1 on page 1: ",
       true},
      {"an inline picture in a form",
       [](const Filter& f, const Cut& cut) {
         return PagePdf(Stream("", kDrawX0), "/XObject << /X0 5 0 R >>",
                        {Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", Inline(f, cut))});
       },
       "inline picture 1 on the form of object 5 0: ", true},
      {"a font program",
       [](const Filter& f, const Cut& cut) {
         return PagePdf(Stream("", "BT /F1 12 Tf 10 10 Td (A) Tj ET\n"), "/Font << /F1 5 0 R >>",
                        {"<< /Type /Font /Subtype /TrueType /BaseFont /Sans /FontDescriptor 6 0 R >>",
                         "<< /Type /FontDescriptor /FontName /Sans /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
                         "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>",
                         Stream("/Length1 " + std::to_string(Drawing().size()) + " " + f.entries,
                                f.encode(Drawing(), cut))});
       },
       "object 7 0: ", false},
  };
}

struct Cutting {
  std::string label;
  Cut cut;
  int bytes;  // cut from the end; 0: none, -1: half
};

std::vector<Cutting> Cuttings() {
  std::vector<Cutting> cuts = {
      {"whole", [](const std::string& data) { return data; }, 0},
      {"whole, an end of line after its end", [](const std::string& data) { return data + "\r\n"; }, 0},
      {"cut in half", [](const std::string& data) { return data.substr(0, data.size() / 2); }, -1},
  };
  for (int n = 1; n <= 10; ++n) {
    cuts.push_back({"cut by " + std::to_string(n) + " bytes",
                    [n](const std::string& data) { return data.substr(0, data.size() - static_cast<std::size_t>(n)); },
                    n});
  }
  return cuts;
}

TEST(PdfEndOfData, DataCutBeforeItsMarkerIsRefusedWhereverItStands) {
  testsupport::TempDir dir;
  for (const Place& place : Places()) {
    for (const Filter& filter : Filters()) {
      for (const Cutting& cutting : Cuttings()) {
        SCOPED_TRACE(std::string(place.label) + ", " + filter.label + ", " + cutting.label);
        const std::string pdf = place.pdf(filter, cutting.cut);
        const std::string fault = Fault(pdf);
        // A picture whose hex data lost only its ">" still holds its rows.
        const bool whole = cutting.bytes == 0 || (place.picture && filter.hexLast && cutting.bytes == 1);
        if (whole) {
          EXPECT_EQ(fault, "");
          if (cutting.bytes == 0) {
            std::string report;
            EXPECT_TRUE(mediatest::QpdfCheckClean(dir.Write("whole.pdf", pdf), &report)) << report;
          }
        } else {
          EXPECT_NE(fault.find(std::string(place.where) + filter.fault), std::string::npos) << fault;
        }
      }
    }
  }
}

// An indexed picture as Pillow 9.4 writes it: two hex digits a sample, a
// line break after every 78, and no ">".
std::string PillowPicture(int width, int height, const Cut& cut) {
  std::string hex = pdfbytes::HexEncoded(Noise(width, height));
  hex.pop_back();
  return Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                    std::to_string(height) +
                    " /Filter /ASCIIHexDecode /BitsPerComponent 8 /ColorSpace [ /Indexed /DeviceRGB 1 <000000ffffff> ]",
                cut(hex));
}

TEST(PdfEndOfData, PillowsHexPicturesWithoutTheirMarkerAreWholeWhenTheyHoldTheirRows) {
  const auto same = [](const std::string& data) { return data; };
  const auto by = [](std::size_t n) {
    return [n](const std::string& data) { return data.substr(0, data.size() - n); };
  };
  const auto pillow = [](int width, int height, const Cut& cut) {
    return PagePdf(Stream("", kDrawX0), "/XObject << /X0 5 0 R >>", {PillowPicture(width, height, cut)});
  };
  const struct {
    const char* label;
    std::string pdf;
    const char* fault;  // empty: whole
  } cases[] = {
      {"a picture as Pillow writes it", pillow(37, 5, same), ""},
      {"a larger one", pillow(300, 200, same), ""},
      {"cut by a digit", pillow(37, 5, by(1)), "picture /X0 on page 1: ASCIIHex data cut short (a byte is cut)"},
      {"cut by a byte's digits", pillow(37, 5, by(2)),
       "picture /X0 on page 1: ASCIIHex data cut short (it holds fewer bytes than the picture's rows)"},
      {"cut in half", pillow(300, 200, [](const std::string& data) { return data.substr(0, data.size() / 2); }),
       "picture /X0 on page 1: ASCIIHex data cut short"},
      {"page contents in hex without \">\"",
       PagePdf(Stream("/Filter /ASCIIHexDecode", [] {
         std::string hex = pdfbytes::HexEncoded(Drawing());
         hex.pop_back();
         return hex;
       }())),
       "page 1: ASCIIHex data cut short (its end marker > is missing)"},
      {"a picture whose colour space the resources name", PagePdf(Stream("", kDrawX0), "/XObject << /X0 5 0 R >> /ColorSpace << /Cs0 [/Indexed /DeviceRGB 1 <000000ffffff>] >>", {Stream("/Type /XObject /Subtype /Image /Width 37 /Height 5 /Filter /ASCIIHexDecode /BitsPerComponent 8 /ColorSpace /Cs0", [] {
         std::string hex = pdfbytes::HexEncoded(Noise(37, 5));
         hex.pop_back();
         return hex;
       }())}), "picture /X0 on page 1: ASCIIHex data cut short (its end marker > is missing)"},
  };
  for (const auto& c : cases) {
    const std::string fault = Fault(c.pdf);
    if (std::string(c.fault).empty()) {
      EXPECT_EQ(fault, "") << c.label;
    } else {
      EXPECT_NE(fault.find(c.fault), std::string::npos) << c.label << ": " << fault;
    }
  }
}

// What follows a marker is dropped as readers drop it: RunLength data read
// on past its 128 by qpdf's decoder, and an empty stream, are whole.
TEST(PdfEndOfData, WhatFollowsTheMarkerAndAnEmptyStreamAreNoDamage) {
  EXPECT_EQ(Fault(PagePdf(Stream("/Filter /RunLengthDecode", pdfbytes::RunLengthEncoded(Drawing()) + "\x05garbage"))),
            "");
  EXPECT_EQ(Fault(PagePdf(Stream("/Filter /LZWDecode", pdfbytes::LzwEncoded(Drawing()) + "\xff\xff"))), "");
  for (const char* filter : {"/LZWDecode", "/RunLengthDecode", "/ASCIIHexDecode", "/ASCII85Decode"}) {
    EXPECT_EQ(Fault(PagePdf(Stream(std::string("/Filter ") + filter, ""))), "") << filter;
  }
}

}  // namespace
