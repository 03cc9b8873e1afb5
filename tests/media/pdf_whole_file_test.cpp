// The whole-file check on PDFs built to cost a reader far more than their
// size (a page tree 25,000 levels deep, a page listed 100,000 times,
// predictor rows of a gigabyte, blanks that one filter inflates and the
// next drops, cross-reference and object streams of a gigabyte) and on
// Flate data whose checksum does not hold: each refused early, saying
// why, while trees, predictors and filter chains as writers make them
// stay whole.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/pdf/file_tail.h"
#include "platform/pdf/whole_file.h"
#include "tests/media/encrypted_copies.h"
#include "tests/media/filter_encoders.h"
#include "tests/media/media_fixtures.h"
#include "tests/media/pdf_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using pdfbytes::Deflated;
using pdfbytes::Document;
using pdfbytes::Stream;

// A one-page document whose page shows `contents` (a stream object's body);
// extra objects follow, unused.
std::string OnePage(const std::string& contents, const std::string& unused = "") {
  Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
  d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
  d.Loose(contents);
  if (!unused.empty()) d.Loose(unused);
  return d.Bytes();
}

std::string Drawing() { return "0 0 m 100 100 l S\n"; }

// A page tree listing its one page `times` times, in an object stream.
std::string PageListed(int times) {
  Document d;
  d.Loose("<< /Type /Catalog /Pages 3 0 R >>");
  const int container = d.ObjectStream();
  std::string kids;
  for (int i = 0; i < times; ++i) kids += "4 0 R ";
  d.Packed(container, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(times) + " >>");
  d.Packed(container, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>");
  d.Loose(Stream("", Drawing()));
  return d.Bytes();
}

// A page-tree node whose kid is the node above it.
std::string PageTreeLoop() {
  Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
  d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Loose("<< /Type /Pages /Kids [2 0 R] /Count 1 /Parent 2 0 R >>");
  return d.Bytes();
}

// Rows of a predictor of `columns` bytes under PNG Up, deflated.
std::string PngUpRows(int columns, int rows) {
  std::string data;
  for (int r = 0; r < rows; ++r) data += '\x02' + std::string(static_cast<std::size_t>(columns), '\x01');
  return Deflated(data);
}

// One page whose contents lie in an object stream's neighbour: object
// stream 2 holds the page tree, its /Length held in object stream 3, which
// holds `blankMiB` MiB of blanks after its objects.
std::string LengthInAnotherObjectStream(uint64_t blankMiB) {
  Document d;
  d.Loose("<< /Type /Catalog /Pages 5 0 R >>");
  const int tree = d.ObjectStream();
  const int lengths = d.ObjectStream(blankMiB);
  d.LengthOf(tree, lengths);
  d.Packed(tree, "<< /Type /Pages /Kids [6 0 R] /Count 1 >>");
  d.Packed(tree, "<< /Type /Page /Parent 5 0 R /MediaBox [0 0 612 792] /Contents 7 0 R >>");
  d.Loose(Stream("/Filter /FlateDecode", Deflated(Drawing())));
  return d.Bytes();
}

std::string WithCrossReferencePadded(uint64_t zeroMiB) {
  Document d = pdfbytes::FlatTree(1, true);
  d.PadCrossReference(zeroMiB);
  return d.Bytes();
}

// Flate data of the drawing with a bit of its checksum flipped.
std::string WrongChecksum() {
  std::string data = Deflated(Drawing());
  data.back() = static_cast<char>(data.back() ^ 0x01);
  return data;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += digits[static_cast<unsigned char>(c) >> 4];
    hex += digits[static_cast<unsigned char>(c) & 0xf];
  }
  return hex + ">";
}

struct Case {
  std::string label;
  std::string bytes;
  int64_t pages;      // the page bound
  std::string fault;  // a part of the reason; empty: whole
};

void ExpectFaults(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    const std::string fault = pdf::WholePdfFault(bytes, pdf::BoundsForPages(c.pages));
    if (c.fault.empty()) {
      EXPECT_EQ(fault, "") << c.label;
    } else {
      EXPECT_NE(fault.find(c.fault), std::string::npos) << c.label << ": " << fault;
    }
  }
}

// Trees as writers make them stay whole; a tree that would end qpdf's
// stack or cost it a copy of a page for each listing is refused before
// qpdf walks it. Depth and nodes are bounded by what a tree of the page
// bound's pages needs, at most 2048 levels.
TEST(PdfWholeFile, PageTreesWithinTheBounds) {
  ExpectFaults({
      {"a page under Flate", OnePage(Stream("/Filter /FlateDecode", Deflated(Drawing()))), 5000, ""},
      {"3 pages", pdfbytes::FlatTree(3, false).Bytes(), 5000, ""},
      {"5,000 pages in an object stream", pdfbytes::FlatTree(5000, true).Bytes(), 5000, ""},
      {"5,001 pages", pdfbytes::FlatTree(5001, true).Bytes(), 5000, "more than 5000 pages"},
      {"a tree 1,000 levels deep", pdfbytes::DeepTree(1000, 100).Bytes(), 5000, ""},
      {"a tree 2,048 levels deep", pdfbytes::DeepTree(2048, 100).Bytes(), 5000, ""},
      {"a tree 2,049 levels deep", pdfbytes::DeepTree(2049, 100).Bytes(), 5000, "more than 2048 levels deep"},
      {"a tree 25,000 levels deep in object streams", pdfbytes::DeepTree(25000, 100).Bytes(), 5000,
       "more than 2048 levels deep"},
      {"a tree 11 levels deep under a bound of 3 pages", pdfbytes::DeepTree(11, 0).Bytes(), 3, ""},
      {"a tree 12 levels deep under a bound of 3 pages", pdfbytes::DeepTree(12, 0).Bytes(), 3,
       "more than 11 levels deep"},
      {"a page listed twice", PageListed(2), 5000, "lists object 4 0 twice"},
      {"a page listed 100,000 times", PageListed(100'000), 5000, "the page tree has more than 12048 nodes"},
      {"a page tree whose node is its own grandchild", PageTreeLoop(), 5000, "loops back to object 2 0"},
  });
}

// Predictor rows are bounded before qpdf makes them; every filter's output
// counts, also one the next filter drops; Flate data must pass its
// checksum; cross-reference and object streams are bounded before qpdf
// reads the file.
TEST(PdfWholeFile, StreamsWithinTheBounds) {
  const std::string hex = "30203020 6d203130 30203130 30206c20 530a";  // Drawing() in hex, with blanks
  std::string manyFilters;
  for (int i = 0; i < 10'000; ++i) manyFilters += "/AHx ";
  ExpectFaults({
      {"a stream under 10,000 filters", OnePage(Stream("/Filter [" + manyFilters + "]", Hex(Drawing()))), 5000,
       "a stream under more than 16 filters"},
      {"a stream under 2 hex filters", OnePage(Stream("/Filter [/AHx /AHx]", Hex(Hex(Drawing())))), 5000, ""},
      {"an unused stream of PNG rows of 4 bytes",
       OnePage(Stream("", Drawing()),
               Stream("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4 >>", PngUpRows(4, 3))),
       5000, ""},
      {"an unused stream of PNG rows of 536,870,911 bytes",
       OnePage(Stream("", Drawing()),
               Stream("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 536870911 >>", PngUpRows(4, 3))),
       5000, "a predictor's rows of 536870911 bytes"},
      {"a predictor of no colours",
       OnePage(Stream("", Drawing()),
               Stream("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4 /Colors 0 >>", PngUpRows(4, 3))),
       5000, "a predictor of 4 columns of 0 colours at 8 bits makes no sense"},
      {"a predictor of 3 bits a colour",
       OnePage(Stream("", Drawing()),
               Stream("/Filter /FlateDecode /DecodeParms [<< /Predictor 2 /BitsPerComponent 3 >>]", PngUpRows(4, 3))),
       5000, "makes no sense"},
      {"hex under Flate", OnePage(Stream("/Filter [/FlateDecode /ASCIIHexDecode]", Deflated(hex + ">"))), 5000, ""},
      {"hex under Flate followed by 2 MiB of blanks, 4 MiB allowed",
       OnePage(Stream("/Filter [/FlateDecode /ASCIIHexDecode]", Deflated(hex + ">", 2, ' '))), 4, ""},
      {"hex under Flate followed by 4 GiB of blanks",
       OnePage(Stream("/Filter [/Fl /AHx]", Deflated(hex, 4096, ' '))), 4, "a stream decodes to more than 512 MiB"},
      {"a flipped bit in Flate data's checksum", OnePage(Stream("/Filter /FlateDecode", WrongChecksum())), 5000,
       "incorrect data check"},
      {"PNG rows, a bit of their checksum flipped",
       OnePage(Stream("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4 >>",
                      [] {
                        std::string data = PngUpRows(4, 3);
                        data.back() = static_cast<char>(data.back() ^ 0x01);
                        return data;
                      }())),
       5000, "incorrect data check"},
      {"Flate data in hex", OnePage(Stream("/Filter [/AHx /Fl]", Hex(Deflated(Drawing())))), 5000, ""},
      {"Flate data in hex, a bit of its checksum flipped", OnePage(Stream("/Filter [/AHx /Fl]", Hex(WrongChecksum()))),
       5000, "incorrect data check"},
      {"a cross-reference stream", WithCrossReferencePadded(0), 5000, ""},
      {"a cross-reference stream padded to 1 GiB", WithCrossReferencePadded(1024), 5000,
       "a cross-reference stream decodes to more than 64 MiB (object 6 0)"},
      {"a cross-reference stream of PNG rows of 536,870,911 bytes",
       [] {
         const std::string pdf = WithCrossReferencePadded(0);
         const std::string entries = "/W [1 4 2]";
         return pdf.substr(0, pdf.find(entries)) + entries + " /DecodeParms << /Predictor 12 /Columns 536870911 >>" +
                pdf.substr(pdf.find(entries) + entries.size());
       }(),
       5000, "a predictor's rows of 536870911 bytes"},
      {"an object stream's length in another object stream", LengthInAnotherObjectStream(0), 5000, ""},
      {"an object stream's length in another object stream of 1 GiB", LengthInAnotherObjectStream(1024), 5000,
       "an object stream decodes to more than 64 MiB (object 3 0)"},
  });
}

// A picture of width x height samples of `components` components of
// `bits` bits under Flate, as a scanner writes it (here of zeros, a KB a
// MiB).
std::string FlatePicture(uint64_t width, uint64_t height, int components, int bits = 8) {
  const uint64_t bytes = width * height * static_cast<uint64_t>(components) * static_cast<uint64_t>(bits / 8);
  return Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                    std::to_string(height) + " /BitsPerComponent " + std::to_string(bits) + " /ColorSpace " +
                    (components == 1 ? "/DeviceGray" : "/DeviceRGB") + " /Filter /FlateDecode",
                Deflated(std::string(bytes % (1u << 20), '\0'), bytes >> 20));
}

// A CMYK picture of width x height pixels as a JPEG.
std::string CmykJpegPicture(int width, int height) {
  const std::vector<uint8_t> jpeg = mediatest::BlankJpeg(width, height, 4);
  return Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                    std::to_string(height) + " /BitsPerComponent 8 /ColorSpace /DeviceCMYK /Filter /DCTDecode",
                std::string(jpeg.begin(), jpeg.end()));
}

// A document of a page for each picture, each showing its own.
std::string ScannedPages(const std::vector<std::string>& pictures) {
  const auto pages = static_cast<int>(pictures.size());
  Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + 3 * i) + " 0 R ";
  d.Loose("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  for (int i = 0; i < pages; ++i) {
    const int page = 3 + 3 * i;
    d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + std::to_string(page + 1) +
            " 0 R /Resources << /XObject << /Scan " + std::to_string(page + 2) + " 0 R >> >> >>");
    d.Loose(Stream("/Filter /FlateDecode", Deflated("q 595 0 0 842 0 0 cm /Scan Do Q\n")));
    d.Loose(pictures[static_cast<std::size_t>(i)]);
  }
  return d.Bytes();
}

// A document of `pages` pages, each showing a copy of the picture (a stream
// of its own), as scans.
std::string ScannedPages(int pages, const std::string& picture) {
  return ScannedPages(std::vector<std::string>(static_cast<std::size_t>(pages), picture));
}

// One page showing three pictures of 200 MiB each: a bomb, not a scan.
std::string PageOfThreeBombs() {
  const std::string bomb = Stream(
      "/Type /XObject /Subtype /Image /Width 10240 /Height 20480 /BitsPerComponent 8 /ColorSpace /DeviceGray "
      "/Filter /FlateDecode",
      Deflated("", 200));
  Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
  d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
          "/Resources << /XObject << /A 5 0 R /B 6 0 R /C 7 0 R >> >> >>");
  d.Loose(Stream("", "/A Do /B Do /C Do\n"));
  for (int i = 0; i < 3; ++i) d.Loose(bomb);
  return d.Bytes();
}

// A document within the page bound is allowed what its own pages decode
// to, scanned in grey, colour or CMYK at 300 or 600 dpi, on A4 or A3, in 8
// or 16 bits, whatever the bound; a page decoding to far more is refused,
// and that refusal is a bound.
TEST(PdfWholeFile, ScansWithinThePageBound) {
  ExpectFaults({
      {"30 grey A4 pages scanned at 300 dpi under a bound of 30", ScannedPages(30, FlatePicture(2480, 3508, 1)), 30,
       ""},
      {"10 colour A4 pages scanned at 300 dpi under a bound of 10", ScannedPages(10, FlatePicture(2480, 3508, 3)), 10,
       ""},
      {"5 colour A4 pages scanned at 600 dpi under a bound of 5", ScannedPages(5, FlatePicture(4960, 7016, 3)), 5, ""},
      {"at 600 dpi, a colour A3 page, an A4 page in CMYK as a JPEG and an A4 page in 16-bit colour, "
       "under a bound of 3",
       ScannedPages({FlatePicture(7016, 9922, 3), CmykJpegPicture(4960, 7016), FlatePicture(4960, 7016, 3, 16)}), 3,
       ""},
  });
  const std::string bomb = PageOfThreeBombs();
  const std::string fault = pdf::WholePdfFault(
      std::span(reinterpret_cast<const uint8_t*>(bomb.data()), bomb.size()), pdf::BoundsForPages(5000));
  EXPECT_EQ(fault, "the streams decode to more than the 512 MiB allowed for 1 page");
  EXPECT_TRUE(pdf::PastABound(fault));
  EXPECT_TRUE(pdf::PastABound("the document has more than 5000 pages"));
  EXPECT_FALSE(pdf::PastABound("incorrect data check"));
  EXPECT_FALSE(pdf::PastABound("the streams decode to more than 4 MiB"));
}

}  // namespace

namespace {

std::span<const uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// What follows the last end marker: anything a reader may follow refused
// wherever it stands (after a comment, inside markup), what servers add
// after a file left alone. Readers search the end for "startxref" as text.
TEST(PdfWholeFile, TailsAReaderMayFollow) {
  const std::string whole = pdfbytes::FlatTree(1, false).Bytes();
  const struct {
    const char* label;
    std::string tail;
    std::string fault;  // a part of the reason; empty: whole
  } cases[] = {
      {"nothing", "", ""},
      {"a lone line feed", "\n", ""},
      {"NULs", std::string(64, '\0'), ""},
      {"an HTML page", "<html><body><p>404 Not Found</p></body></html>\r\n", ""},
      {"a page naming the film's trailer", "<p>the trailer\nof the film</p>", ""},
      {"a script's object", "<script>var obj = {page: 1};</script>", ""},
      {"an HTML page, then startxref", "<html><body>x</body></html>\nstartxref\n116\n", "\"startxref\""},
      {"startxref in a comment", "%startxref 116\n", "\"startxref\""},
      {"a comment, then an update cut short", "% made by a writer\n4 0 obj\n<< /Type /Page >>\nendobj\nxr",
       "an object after the last end-of-file marker"},
      {"a comment, then an object header cut short", "%c\r\n12 0 ob", "a revision cut short"},
      {"a comment, then a number", "%c\n12", "a revision cut short"},
      {"markup, then a cross-reference", "<p>x</p>\nxref\n0 1\n0000000000 65535 f \n", "a cross-reference"},
      {"markup, then a trailer", "<p>x</p>trailer\n%c\n<< /Root 1 0 R >>", "a trailer"},
      {"an object inside markup", "<pre>12 0 obj << >> endobj</pre>", "an object"},
      {"the end marker again", "%%EOF\r\n%%EOF\n", ""},
      {"an HTML page naming the end marker", "<html><body><p>%%EOF</p></body></html>\n", ""},
      {"an object, then an end marker", "4 0 obj\n<< >>\nendobj\n%%EOF\n", "an object"},
      {"startxref without its number, then an end marker", "<p>startxref</p>\n%%EOF\n", "\"startxref\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(pdf::TailFault(c.tail).empty(), c.fault.empty()) << pdf::TailFault(c.tail);
    const std::string bytes = whole + c.tail;
    const std::string fault = pdf::WholePdfFault(AsBytes(bytes), pdf::BoundsForPages(10));
    if (c.fault.empty()) {
      EXPECT_EQ(fault, "");
    } else {
      EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
  }
}

// A tail is kept while readers still find "startxref" within their window
// of the file's end; past it they would rebuild the file from what looks
// like objects, so the file kept ends at the marker and its line end.
TEST(PdfWholeFile, TheTailIsKeptWhileReadersFindTheCrossReference) {
  const std::string whole = pdfbytes::FlatTree(1, false).Bytes();
  ASSERT_TRUE(whole.ends_with("%%EOF\n"));
  const std::size_t fromStartxref = whole.size() - whole.rfind("startxref");
  const std::size_t room = pdf::kReaderWindow - fromStartxref;
  const struct {
    const char* label;
    std::string bytes;
    std::size_t kept;
  } cases[] = {
      {"no tail", whole, whole.size()},
      {"a tail up to the window", whole + std::string(room, '\0'), whole.size() + room},
      {"a tail one byte past the window", whole + std::string(room + 1, '\0'), whole.size()},
      {"an HTML page of 3,000 bytes", whole + "<html>" + std::string(3000, 'x') + "</html>", whole.size()},
      {"after CR LF", whole.substr(0, whole.size() - 1) + "\r\n" + std::string(2000, ' '), whole.size() + 1},
      {"no line end", whole.substr(0, whole.size() - 1) + std::string(2000, ' '), whole.size() - 1},
      {"the end marker again, then 2,000 blanks", whole + "%%EOF\n" + std::string(2000, ' '), whole.size() + 6},
      {"an HTML page of 3,000 bytes naming the end marker",
       whole + "<html><p>%%EOF</p>" + std::string(3000, 'x') + "</html>", whole.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(pdf::KeptLength(AsBytes(c.bytes)), c.kept);
  }
}

// A reader of the whole file takes the revision of its last "startxref";
// an end marker standing in a later update's string or stream ends
// nothing. Cut inside that update, such a file holds objects after the end
// of the revision it reads, and is refused; whole, it is read. So too when
// the update begins in the line of the marker before it, or its string
// names "startxref" with the earlier revision's place before a marker.
TEST(PdfWholeFile, AnEndMarkerInsideAnUpdateEndsNothing) {
  const std::string first = pdfbytes::FlatTree(1, false).Bytes();
  const std::string page =
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >> "
      "/Contents 5 0 R >>";
  const std::string title = "(Amendment %%EOF)";
  const std::string amended = pdfbytes::Updated(
      first,
      {{4, page},
       {5, Stream("", "1 0 0 RG 0 0 m 600 700 l S")},
       {6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
       {7, "<< /Title " + title + " >>"}},
      "/Info 7 0 R");
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
      "1 beginbfchar\n<41> <0041>\nendbfchar\nendcmap\nCMapName currentdict /CIDInit /ProcSet findresource pop\n"
      "end\nend\n%%EndResource\n%%EOF";
  const std::string lettered = pdfbytes::Updated(
      first, {{7, Stream("", cmap)},
              {6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 7 0 R >>"},
              {5, Stream("", "BT /F1 24 Tf 100 700 Td (A) Tj ET")},
              {4, page}});
  const std::size_t afterTitle = amended.find(title) + title.size();
  const std::size_t header = lettered.find("6 0 obj");
  const std::string inUpdate = "after the end-of-file marker of the revision read";
  std::string noted = first;
  noted.insert(noted.rfind("%%EOF"), "4 0 obj\n<< /Type /Page >>\nendobj\n");
  // The update goes on in the line of the marker before it, as a writer
  // that ends the marker with no line end leaves it.
  std::string sameLine =
      pdfbytes::Updated(first.substr(0, first.size() - 1), {{7, "<< /Title " + title + " >>"}}, "/Info 7 0 R");
  sameLine.replace(sameLine.find("%%EOF7 0 obj\n"), 13, "%%EOF7 0 obj ");
  // A title naming the first revision's cross-reference after "startxref".
  const std::string named = "(startxref " + std::to_string(std::stoull(first.substr(first.rfind("startxref") + 9))) +
                            " %%EOF)";
  const std::string renamed = pdfbytes::Updated(first, {{7, "<< /Title " + named + " >>"}}, "/Info 7 0 R");
  const std::size_t afterSameLineTitle = sameLine.find(title) + title.size();
  const std::size_t afterNamed = renamed.find(named) + named.size();
  const struct {
    const char* label;
    std::string bytes;
    std::string fault;  // a part of the reason; empty: whole
  } cases[] = {
      {"a title naming the end marker, whole", amended, ""},
      {"cut right after the title", amended.substr(0, afterTitle), inUpdate},
      {"cut 1 byte after the title", amended.substr(0, afterTitle + 1), inUpdate},
      {"cut 15 bytes after the title", amended.substr(0, afterTitle + 15), inUpdate},
      {"a CMap ending in the end marker, whole", lettered, ""},
      {"cut before the next object's header", lettered.substr(0, header), inUpdate},
      {"cut inside the next object's header", lettered.substr(0, header + 5), inUpdate},
      {"cut after the next object's header", lettered.substr(0, header + 8), inUpdate},
      {"an update in the marker's line, whole", sameLine, ""},
      {"an update in the marker's line, cut right after the title", sameLine.substr(0, afterSameLineTitle), inUpdate},
      {"an update in the marker's line, cut 1 byte after the title", sameLine.substr(0, afterSameLineTitle + 1),
       inUpdate},
      {"a title naming an earlier startxref, whole", renamed, ""},
      {"a title naming an earlier startxref, cut right after it", renamed.substr(0, afterNamed), inUpdate},
      {"a title naming an earlier startxref, cut 15 bytes after it", renamed.substr(0, afterNamed + 15), inUpdate},
      {"an object between startxref and the end marker", noted,
       "more than blanks and comments between \"startxref\" and its end-of-file marker"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string fault = pdf::WholePdfFault(AsBytes(c.bytes), pdf::BoundsForPages(10));
    if (c.fault.empty()) {
      EXPECT_EQ(fault, "");
      EXPECT_EQ(pdf::KeptLength(AsBytes(c.bytes)), c.bytes.size());
    } else {
      EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
  }
}

// ---------------------------------------------------------------------------
// What a reader draws from, every member: a shading's mesh (types 4 to 7)
// and the functions a shading reads its colours from were claimed under a
// filter no reader knows, where poppler says "Unknown filter" and draws
// nothing; an inline picture naming a colour space of the resources of
// what draws it (/CS /CS0) was claimed short of its rows; and a picture
// under parameters qpdf's decoder does not take but readers do (/Predictor
// 3, /EarlyChange 1.0) was decoded without them and its rows left
// uncounted. Each beside its whole twin, plain and encrypted.
// ---------------------------------------------------------------------------

namespace drawn {

// Mesh data of the shading types, DeviceRGB, 8 bits a coordinate, a
// component and a flag, over the page's 96 x 64 points.
const char* const kMeshEntries =
    "/ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /Decode [0 96 0 64 0 1 0 1 0 1]";

std::string MeshData(int type) {
  std::string data;
  auto put = [&data](std::initializer_list<int> bytes) {
    for (const int b : bytes) data += static_cast<char>(b);
  };
  // A patch's boundary, then its inner points (type 7), then its corners' colours.
  const int boundary[12][2] = {{0, 0},     {0, 85},    {0, 170},   {0, 255},   {85, 255},  {170, 255},
                               {255, 255}, {255, 170}, {255, 85},  {255, 0},   {170, 0},   {85, 0}};
  switch (type) {
    case 4:
      put({0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 128, 255, 0, 0, 255});
      break;
    case 5:
      put({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0});
      break;
    default:
      put({0});
      for (const auto& point : boundary) put({point[0], point[1]});
      if (type == 7) put({85, 85, 85, 170, 170, 170, 170, 85});
      put({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0});
  }
  return data;
}

std::string Mesh(int type, const std::string& filter) {
  std::string entries = "/ShadingType " + std::to_string(type) + " " + kMeshEntries;
  if (type == 5) entries += " /VerticesPerRow 2";
  else entries += " /BitsPerFlag 8";
  return pdfbytes::Stream(entries + " /Filter " + filter, pdfbytes::Deflated(MeshData(type)));
}

// A page of 96 x 64 points: its resources' entries and contents, then the
// objects from 5 on.
std::string PagePdf(const std::string& resources, const std::string& contents, const std::vector<std::string>& more,
                    const std::string& pageEntries = "") {
  Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
  d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 96 64] /Resources << " + resources + " >> " + pageEntries +
          " /Contents 4 0 R >>");
  d.Loose(Stream("", contents));
  for (const std::string& object : more) d.Loose(object);
  return d.Bytes();
}

// Functions of one input to the three components of DeviceRGB.
std::string Sampled(const std::string& filter) {
  return Stream("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] /BitsPerSample 8 /Filter " + filter,
                pdfbytes::Deflated(std::string("\xFF\x00\x00\x00\x00\xFF", 6)));
}
std::string PostScript(const std::string& filter) {
  return Stream("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1] /Filter " + filter,
                pdfbytes::Deflated("{ dup 0 exch }"));
}
const char* const kAxial = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 96 0] /Extend [true true] /Function ";

// Object 5 named /Sh0 by the page's resources and drawn by sh.
std::string ShadingOfThePage(const std::string& shading, const std::vector<std::string>& more = {}) {
  std::vector<std::string> objects{shading};
  objects.insert(objects.end(), more.begin(), more.end());
  return PagePdf("/Shading << /Sh0 5 0 R >>", "/Sh0 sh\n", objects);
}

// The colour spaces a resource name can stand for, with their components;
// objects 5 to 7 hold an ICC profile of three components and the tint
// functions of a separation and of two colorants.
struct Space {
  const char* label;
  const char* space;
  int components;
  int bits = 8;
};
const Space kSpaces[] = {
    {"DeviceGray", "/DeviceGray", 1},
    {"DeviceRGB", "/DeviceRGB", 3},
    {"DeviceCMYK", "/DeviceCMYK", 4},
    {"CalGray", "[/CalGray << /WhitePoint [0.9505 1 1.089] >>]", 1},
    {"CalRGB", "[/CalRGB << /WhitePoint [0.9505 1 1.089] >>]", 3},
    {"Lab", "[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>]", 3},
    {"ICCBased of three components", "[/ICCBased 5 0 R]", 3},
    {"Indexed, a bit an index", "[/Indexed /DeviceRGB 1 <FF00000000FF>]", 1, 1},
    {"Indexed, 8 bits an index", "[/Indexed /DeviceRGB 1 <FF00000000FF>]", 1, 8},
    {"Separation", "[/Separation /Spot /DeviceGray 6 0 R]", 1},
    {"DeviceN of two colorants", "[/DeviceN [/Cyan /Spot] /DeviceRGB 7 0 R]", 2},
};
// An RGB profile of matrix and curves (sRGB's primaries, linear), as
// small as lcms reads one: a header, the white point, the primaries and
// one curve for the three channels.
std::string RgbProfile() {
  std::string bytes;
  auto u32 = [&bytes](uint32_t v) {
    for (const int shift : {24, 16, 8, 0}) bytes += static_cast<char>((v >> shift) & 0xFF);
  };
  auto tag = [&bytes](const char* sig) { bytes += std::string(sig, 4); };
  auto xyz = [&](double x, double y, double z) {
    tag("XYZ ");
    u32(0);
    for (const double v : {x, y, z}) u32(static_cast<uint32_t>(v * 65536.0 + 0.5));
  };
  const char* const sigs[] = {"wtpt", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"};
  const uint32_t tableEnd = 128 + 4 + 7 * 12;
  const uint32_t size = tableEnd + 4 * 20 + 12;
  u32(size);
  u32(0);
  u32(0x02100000);
  tag("mntr");
  tag("RGB ");
  tag("XYZ ");
  bytes += std::string(12, '\0');  // date
  tag("acsp");
  bytes += std::string(24, '\0');  // platform, flags, maker, model, attributes
  u32(0);                          // intent
  for (const uint32_t v : {0x0000F6D6u, 0x00010000u, 0x0000D32Du}) u32(v);  // D50
  bytes += std::string(48, '\0');  // creator, ID, reserved
  u32(7);
  for (int i = 0; i < 7; ++i) {
    tag(sigs[i]);
    u32(i < 4 ? tableEnd + static_cast<uint32_t>(i) * 20 : tableEnd + 80);
    u32(i < 4 ? 20 : 12);
  }
  xyz(0.9642, 1.0, 0.8249);
  xyz(0.4361, 0.2225, 0.0139);
  xyz(0.3851, 0.7169, 0.0971);
  xyz(0.1431, 0.0606, 0.7141);
  tag("curv");
  u32(0);
  u32(0);  // no entries: identity
  return bytes;
}

const std::vector<std::string> kSpaceObjects = {
    Stream("/N 3 /Alternate /DeviceRGB", RgbProfile()),
    "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>",
    Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ pop 0 0 }"),
};

// 8 x 8 samples of `components` components of `bits` bits, inline under
// /CS `cs` in hex; whole, or three quarters of them.
std::string InlinePicture(const std::string& cs, int components, int bits, bool whole) {
  const std::size_t bytes = static_cast<std::size_t>((8 * components * bits + 7) / 8 * 8);
  std::string samples;
  for (std::size_t i = 0; i < (whole ? bytes : bytes * 3 / 4); ++i) samples += static_cast<char>(i % 2);
  return "q 8 0 0 8 0 0 cm BI /W 8 /H 8 /BPC " + std::to_string(bits) + " /CS " + cs + " /F /AHx ID " +
         pdfbytes::HexEncoded(samples) + "\nEI Q\n";
}

// Contents drawn from the page, a form, a Type 3 glyph, a tiling pattern or
// an appearance, each naming `resources` as its own; objects 5 to 7 as
// above, what draws the contents from 8 on.
struct Container {
  const char* label;
  std::string (*pdf)(const std::string& resources, const std::string& contents);
};
const Container kContainers[] = {
    {"the page",
     [](const std::string& resources, const std::string& contents) { return PagePdf(resources, contents, kSpaceObjects); }},
    {"a form",
     [](const std::string& resources, const std::string& contents) {
       std::vector<std::string> objects = kSpaceObjects;
       objects.push_back(
           Stream("/Type /XObject /Subtype /Form /BBox [0 0 96 64] /Resources << " + resources + " >>", contents));
       return PagePdf("/XObject << /Fm0 8 0 R >>", "/Fm0 Do\n", objects);
     }},
    {"a Type 3 glyph",
     [](const std::string& resources, const std::string& contents) {
       std::vector<std::string> objects = kSpaceObjects;
       objects.push_back("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] "
                         "/CharProcs << /a 9 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
                         "/FirstChar 97 /LastChar 97 /Widths [10] /Resources << " + resources + " >> >>");
       objects.push_back(Stream("", "10 0 d0\n" + contents));
       return PagePdf("/Font << /F1 8 0 R >>", "BT /F1 12 Tf 10 10 Td (a) Tj ET\n", objects);
     }},
    {"a tiling pattern",
     [](const std::string& resources, const std::string& contents) {
       std::vector<std::string> objects = kSpaceObjects;
       objects.push_back(Stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 8 8] /XStep 8 "
                                "/YStep 8 /Resources << " + resources + " >>",
                                contents));
       return PagePdf("/Pattern << /P1 8 0 R >>", "/Pattern cs /P1 scn 0 0 96 64 re f\n", objects);
     }},
    {"an appearance",
     [](const std::string& resources, const std::string& contents) {
       std::vector<std::string> objects = kSpaceObjects;
       objects.push_back("<< /Type /Annot /Subtype /Square /Rect [0 0 50 50] /AP << /N 9 0 R >> >>");
       objects.push_back(Stream("/BBox [0 0 50 50] /Resources << " + resources + " >>", contents));
       return PagePdf("", "", objects, "/Annots [8 0 R]");
     }},
};

// 8 x 8 RGB samples as picture /X0 of the page under `entries` (its
// filter and parameters) and data, or inline.
std::string RgbSamples(bool whole) {
  std::string samples;
  for (int i = 0; i < (whole ? 192 : 150); ++i) samples += static_cast<char>(i * 5 % 256);
  return samples;
}
// The same as rows of a PNG predictor, each after its tag None.
std::string PngRows(bool whole) {
  const std::string samples = RgbSamples(true);
  std::string rows;
  for (int row = 0; row < 8; ++row) rows += '\0' + samples.substr(static_cast<std::size_t>(row) * 24, 24);
  return whole ? rows : rows.substr(0, 150);
}
std::string RgbPicture(const std::string& entries, const std::string& data) {
  return PagePdf("/XObject << /X0 5 0 R >>", "q 96 0 0 64 0 0 cm /X0 Do Q\n",
                 {Stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB " +
                             entries,
                         data)});
}

struct Row {
  std::string label;
  std::function<std::string(bool whole)> pdf;
  std::string where;  // the start of the damaged twin's refusal; empty: both are claimed
  std::string fault;  // a part of it
  // Under every encryption and container form; else plain and under AES 256.
  bool everyEncryption = false;
};

const std::string kUnknown = "is under /Bogus, a filter no reader knows";
const std::string kShort = "holds fewer than its rows";

// The refusal of InlinePicture's three quarters.
std::string Short(int components, int bits) {
  const int bytes = (8 * components * bits + 7) / 8 * 8;
  return kShort + " (" + std::to_string(bytes * 3 / 4) + " of " + std::to_string(bytes) + " bytes)";
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  auto everyEncryption = [&rows] { rows.back().everyEncryption = true; };
  auto filter = [](bool whole) { return std::string(whole ? "/FlateDecode" : "/Bogus"); };
  // A filter no reader knows under what a shading is drawn from.
  for (const int type : {4, 5, 6, 7}) {
    rows.push_back({"a type " + std::to_string(type) + " mesh drawn by sh",
                    [type, filter](bool whole) { return ShadingOfThePage(Mesh(type, filter(whole))); },
                    "shading /Sh0 of object ", kUnknown});
  }
  rows.front().everyEncryption = true;
  rows.push_back({"a type 4 mesh under [/Bogus /FlateDecode]",
                  [](bool whole) { return ShadingOfThePage(Mesh(4, whole ? "[/FlateDecode]" : "[/Bogus /FlateDecode]")); },
                  "shading /Sh0 of object ", kUnknown});
  rows.push_back({"a type 6 mesh of a shading pattern",
                  [filter](bool whole) {
                    return PagePdf("/Pattern << /P0 6 0 R >>", "/Pattern cs /P0 scn 0 0 96 64 re f\n",
                                   {Mesh(6, filter(whole)), "<< /Type /Pattern /PatternType 2 /Shading 5 0 R >>"});
                  },
                  "the shading of the pattern of object ", kUnknown});
  rows.push_back({"a type 7 mesh of a form's resources",
                  [filter](bool whole) {
                    return PagePdf("/XObject << /Fm0 5 0 R >>", "/Fm0 Do\n",
                                   {Stream("/Type /XObject /Subtype /Form /BBox [0 0 96 64] /Resources << /Shading << "
                                           "/Sh0 6 0 R >> >>",
                                           "/Sh0 sh\n"),
                                    Mesh(7, filter(whole))});
                  },
                  "shading /Sh0 of object ", kUnknown});
  rows.push_back({"a sampled function of an axial shading",
                  [filter](bool whole) { return ShadingOfThePage(kAxial + std::string("6 0 R >>"), {Sampled(filter(whole))}); },
                  "the function of shading /Sh0 of object ", kUnknown});
  everyEncryption();
  rows.push_back({"a PostScript function of an axial shading",
                  [filter](bool whole) {
                    return ShadingOfThePage(kAxial + std::string("6 0 R >>"), {PostScript(filter(whole))});
                  },
                  "the function of shading /Sh0 of object ", kUnknown});
  rows.push_back({"a sampled function joined by a stitching function",
                  [filter](bool whole) {
                    return ShadingOfThePage(kAxial + std::string("<< /FunctionType 3 /Domain [0 1] /Functions [6 0 R 7 0 R] "
                                                                 "/Bounds [0.5] /Encode [0 1 0 1] >> >>"),
                                            {Sampled("/FlateDecode"), Sampled(filter(whole))});
                  },
                  "the function of shading /Sh0 of object ", kUnknown});
  rows.push_back({"a sampled function of a mesh",
                  [filter](bool whole) {
                    // Each vertex: its flag, place and the function's parameter.
                    const std::string mesh = Stream(
                        "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
                        "/Decode [0 96 0 64 0 1] /Function 6 0 R",
                        std::string("\0\0\0\0\0\xFF\0\xFF\0\x80\xFF\x80", 12));
                    return ShadingOfThePage(mesh, {Sampled(filter(whole))});
                  },
                  "the function of shading /Sh0 of object ", kUnknown});
  // A colour space the resources of what draws an inline picture name.
  for (const Container& container : kContainers) {
    rows.push_back({std::string("/CS0 as DeviceRGB in the resources of ") + container.label,
                    [&container](bool whole) {
                      return container.pdf("/ColorSpace << /CS0 /DeviceRGB >>", InlinePicture("/CS0", 3, 8, whole));
                    },
                    std::string("inline picture 1 on "), Short(3, 8)});
    if (&container == &kContainers[0]) everyEncryption();
  }
  for (const Space& space : kSpaces) {
    rows.push_back({std::string("/CS0 as ") + space.label + " in the page's resources",
                    [&space](bool whole) {
                      return kContainers[0].pdf("/ColorSpace << /CS0 " + std::string(space.space) + " >>",
                                                InlinePicture("/CS0", space.components, space.bits, whole));
                    },
                    "inline picture 1 on page 1: ", Short(space.components, space.bits)});
  }
  rows.push_back({"/CS0 as DeviceRGB in the page tree's resources",
                  [](bool whole) {
                    Document d;
                    d.Loose("<< /Type /Catalog /Pages 2 0 R >>");
                    d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /ColorSpace << /CS0 /DeviceRGB >> >> >>");
                    d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 96 64] /Contents 4 0 R >>");
                    d.Loose(Stream("", InlinePicture("/CS0", 3, 8, whole)));
                    return d.Bytes();
                  },
                  "inline picture 1 on page 1: ", Short(3, 8)});
  // A name the resources do not define tells no rows, as readers draw nothing by it.
  rows.push_back({"/CS9 that the resources do not name",
                  [](bool whole) {
                    return kContainers[0].pdf("/ColorSpace << /CS0 /DeviceRGB >>", InlinePicture("/CS9", 3, 8, whole));
                  },
                  "", ""});
  // Parameters qpdf's decoder does not take but readers do.
  const struct {
    const char* label;
    const char* entries;
    std::string (*data)(bool whole);
  } parameters[] = {
      {"Flate under /Predictor 3", "/Filter /FlateDecode /DecodeParms << /Predictor 3 /Columns 8 >>",
       [](bool whole) { return pdfbytes::Deflated(RgbSamples(whole)); }},
      {"Flate under /Predictor 12.0", "/Filter /FlateDecode /DecodeParms << /Predictor 12.0 /Columns 8 /Colors 3 >>",
       [](bool whole) { return pdfbytes::Deflated(RgbSamples(whole)); }},
      {"Flate under /Predictor 16, rows of PNG",
       "/Filter /FlateDecode /DecodeParms << /Predictor 16 /Columns 8 /Colors 3 >>",
       [](bool whole) { return pdfbytes::Deflated(PngRows(whole)); }},
      {"Flate under /Columns 8.0", "/Filter /FlateDecode /DecodeParms << /Predictor 1 /Columns 8.0 >>",
       [](bool whole) { return pdfbytes::Deflated(RgbSamples(whole)); }},
      {"LZW under /EarlyChange 1.0", "/Filter /LZWDecode /DecodeParms << /EarlyChange 1.0 >>",
       [](bool whole) { return pdfbytes::LzwEncoded(RgbSamples(whole)); }},
      {"LZW under /EarlyChange 0 /Predictor 1.0", "/Filter /LZWDecode /DecodeParms << /EarlyChange 0 /Predictor 1.0 >>",
       [](bool whole) { return pdfbytes::LzwEncoded(RgbSamples(whole), false); }},
      {"Flate in ASCIIHex under /Predictor 3",
       "/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [null << /Predictor 3 >>]",
       [](bool whole) { return pdfbytes::HexEncoded(pdfbytes::Deflated(RgbSamples(whole))); }},
  };
  for (const auto& p : parameters) {
    rows.push_back({std::string("a picture of ") + p.label,
                    [p](bool whole) { return RgbPicture(p.entries, p.data(whole)); }, "picture /X0 on page 1: ",
                    kShort + " (150 of 192 bytes)"});
    if (&p == &parameters[0] || &p == &parameters[4]) everyEncryption();
  }
  rows.push_back({"an inline picture of Flate under /Predictor 3",
                  [](bool whole) {
                    return PagePdf("", "q 8 0 0 8 0 0 cm BI /W 8 /H 8 /BPC 8 /CS /RGB /F /Fl /DP << /Predictor 3 >> ID " +
                                           pdfbytes::Deflated(RgbSamples(whole)) + "\nEI Q\n",
                                   {});
                  },
                  "inline picture 1 on page 1: ", kShort + " (150 of 192 bytes)"});
  return rows;
}

}  // namespace drawn

// Each damaged twin refused for its own reason, plain and encrypted (one
// of each kind under every encryption, in object streams and linearized),
// and the whole twin claimed; poppler draws every whole twin without a
// word and says "Unknown filter" of each under /Bogus.
TEST(PdfWholeFile, WhatAReaderDrawsFromUnderEveryEncryption) {
  testsupport::TempDir dir;
  for (const drawn::Row& row : drawn::Rows()) {
    for (const bool whole : {true, false}) {
      const std::string plain = row.pdf(whole);
      if (!row.where.empty()) {
        SCOPED_TRACE(row.label + (whole ? ", whole, by poppler" : ", damaged, by poppler"));
        const std::string path = dir.Write("drawn.pdf", plain);
        const std::string said =
            mediatest::Run("pdftoppm -r 20 " + mediatest::Quote(path) + " " + mediatest::Quote(dir / "page")).output;
        if (whole) {
          EXPECT_EQ(said, "");
        } else if (row.fault == drawn::kUnknown) {
          EXPECT_NE(said.find("Unknown filter"), std::string::npos) << said;
        }
      }
      for (const mediatest::Encryption& encryption : mediatest::Encryptions()) {
        const std::string form = encryption.label;
        if (!row.everyEncryption && form != "unencrypted" && form != "AES 256") continue;
        SCOPED_TRACE(row.label + (whole ? ", whole, " : ", damaged, ") + form);
        const std::string fault = pdfbytes::Fault(mediatest::Encrypted(plain, encryption, dir));
        if (whole || row.where.empty()) {
          EXPECT_EQ(fault, "");
        } else {
          EXPECT_TRUE(fault.starts_with(row.where)) << fault;
          EXPECT_NE(fault.find(row.fault), std::string::npos) << fault;
        }
      }
    }
  }
}

}  // namespace
