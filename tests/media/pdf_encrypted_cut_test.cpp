// A PDF encrypted with AES (128 or 256 bits, an owner password only, as
// offices publish them) whose stream is cut short crashed the check with
// SIGSEGV: the "cut short" verdict raised from a stage's finish() made qpdf
// finish its AES stage a second time, on a cipher it had let go. Under RC4
// or none the same cut was refused. Every cut below is refused with its
// verdict under every encryption, and its whole twin claimed.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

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

// The states each case's data is built in. A case decides for itself which bytes the cut falls on:
// the encoded data, the samples before encoding, or a checksum left at its full length.
enum class Cut { kWhole, kHalf, kLastByte };

using pdfbytes::Fault;

// kHalf rounds down, so 7 bytes keep their first 3. Empty data stays empty under each value.
std::string Apply(Cut cut, const std::string& data) {
  switch (cut) {
    case Cut::kWhole:
      return data;
    case Cut::kHalf:
      return data.substr(0, data.size() / 2);
    case Cut::kLastByte:
      return data.substr(0, data.size() - 1);
  }
  // Reached only by a value outside the enum, since each enumerator returns above.
  return data;
}

// Forty strokes that stay on the 240 x 144 page: the first runs from 0 0 to 240 144, the last from
// 234 0 to 240 105.
std::string Drawing() {
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += std::to_string(i * 6) + " 0 m 240 " + std::to_string(144 - i) + " l S\n";
  return lines;
}

// Grey samples that compress a little.
std::string Samples(int width, int height) {
  std::string samples;
  for (int y = 0; y < height; ++y) {
    // Row by row, one byte a sample, in the range 0 to 250. The sample at x 2, y 1 is 10 + 3 + 2 =
    // 15.
    for (int x = 0; x < width; ++x) samples += static_cast<char>((x * 5 + y * 3 + x * y) % 251);
  }
  return samples;
}

// One page of 240 x 144 points drawing `contents` (a stream object's body)
// with the given resources, then the objects from 5 on; the catalog's
// entries may add more.
std::string PagePdf(const std::string& contents, const std::string& resources = "",
                    const std::vector<std::string>& more = {}, const std::string& catalog = "") {
  // Objects are numbered in the order they are added, and the bodies name each other by literal
  // number: catalog 1, page tree 2, page 3, contents 4. An object inserted among these would break
  // the references, and /X0 or /Metadata pointing at 5 relies on `more` starting there.
  Document d;
  d.Loose("<< /Type /Catalog /Pages 2 0 R " + catalog + ">>");
  d.Loose("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Loose("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 144]" +
          (resources.empty() ? std::string() : " /Resources << " + resources + " >>") + " /Contents 4 0 R >>");
  d.Loose(contents);
  for (const std::string& object : more) d.Loose(object);
  return d.Bytes();
}

// Scales the unit square to 200 x 100 points with its corner at 20 20, so the picture lies wholly
// on the page.
const std::string kDrawX0 = "q 200 0 0 100 20 20 cm /X0 Do Q\n";

// The fixed size calls for 64 * 48 = 3072 bytes once decoded. `entries` must name the filters that
// `data` was really encoded with.
std::string GreyPicture(const std::string& entries, const std::string& data) {
  return Stream("/Type /XObject /Subtype /Image /Width 64 /Height 48 /BitsPerComponent 8 /ColorSpace /DeviceGray " +
                    entries,
                data);
}

// The rows of Samples(64, 48) under a PNG predictor, Up on every row.
std::string UpRows() {
  // Gives 48 rows of 65 bytes: a tag, then 64 differences. The rows fit /Predictor 12 only with
  // /Columns 64.
  const std::string samples = Samples(64, 48);
  std::string rows;
  for (int y = 0; y < 48; ++y) {
    // 2 is PNG's tag for Up, and each row carries its own.
    rows += '\x02';
    for (int x = 0; x < 64; ++x) {
      const auto at = static_cast<std::size_t>(y * 64 + x);
      // The difference from the sample above, kept to a byte. At x 1 the first two rows hold 5 and
      // 9, so row 1 stores 4. Row 0 counts the row above as zeros, and the test on y keeps the
      // index from going below 0.
      rows += static_cast<char>(samples[at] - (y == 0 ? 0 : samples[at - 64]));
    }
  }
  return rows;
}

// `pdf` builds the whole file afresh for a given cut, so the whole and cut copies differ only in
// what the case does with it. `where` must open the verdict, while `fault` may stand anywhere in
// it.
struct Case {
  const char* label;
  std::function<std::string(Cut)> pdf;
  const char* where;  // what the cut one's refusal names first (qpdf may number the objects again)
  const char* fault;  // what it is refused for
};

std::vector<Case> Cases() {
  using namespace pdfbytes;
  // Held as a string because Apply and Deflated take one. The case using it captures a copy, as
  // its function outlives this call.
  const std::string jpeg = [] {
    const std::vector<uint8_t> bytes = mediatest::BlankJpeg(64, 48, 1);
    return std::string(bytes.begin(), bytes.end());
  }();
  return {
      {"Flate page contents",
       [](Cut cut) { return PagePdf(Stream("/Filter /FlateDecode", Apply(cut, Deflated(Drawing())))); },
       "page 1: ", "Flate data cut short"},
      {"ASCIIHex page contents",
       [](Cut cut) { return PagePdf(Stream("/Filter /ASCIIHexDecode", Apply(cut, HexEncoded(Drawing())))); },
       "page 1: ", "ASCIIHex data cut short"},
      {"LZW page contents",
       [](Cut cut) { return PagePdf(Stream("/Filter /LZWDecode", Apply(cut, LzwEncoded(Drawing())))); },
       "page 1: ", "LZW data cut short"},
      {"ASCII85 page contents",
       [](Cut cut) { return PagePdf(Stream("/Filter /ASCII85Decode", Apply(cut, Ascii85Encoded(Drawing())))); },
       "page 1: ", "ASCII85 data cut short"},
      {"Flate in ASCII85 page contents, the Flate cut",
       [](Cut cut) {
         // The cut is made before the ASCII85 encoding, so the outer layer is complete and only
         // the inner Flate data ends early.
         return PagePdf(Stream("/Filter [/ASCII85Decode /FlateDecode]", Ascii85Encoded(Apply(cut, Deflated(Drawing())))));
       },
       "page 1: ", "Flate data cut short"},
      {"RunLength metadata",
       [](Cut cut) {
         // The page's contents are intact here. The cut stream is object 5, reached from the
         // catalog's /Metadata and not drawn by the page.
         return PagePdf(Stream("", "0 0 m 240 144 l S\n"), "",
                        {Stream("/Type /Metadata /Subtype /XML /Filter /RunLengthDecode",
                                Apply(cut, RunLengthEncoded("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>" +
                                                            std::string(300, ' ') + "<?xpacket end='w'?>")))},
                        "/Metadata 5 0 R ");
       },
       "object ", "RunLength data cut short"},
      {"a Flate picture",
       [](Cut cut) {
         return PagePdf(Stream("", kDrawX0), "/XObject << /X0 5 0 R >>",
                        {GreyPicture("/Filter /FlateDecode", Apply(cut, Deflated(Samples(64, 48))))});
       },
       "picture /X0 on page 1: ", "Flate data cut short"},
      {"a Flate picture under a PNG predictor",
       [](Cut cut) {
         // The cut falls on the compressed bytes, not on the rows, so the verdict must come from
         // Flate although a predictor follows it.
         return PagePdf(Stream("", kDrawX0), "/XObject << /X0 5 0 R >>",
                        {GreyPicture("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 64 >>",
                                     Apply(cut, Deflated(UpRows())))});
       },
       "picture /X0 on page 1: ", "Flate data cut short"},
      {"a Flate picture short of its rows",
       [](Cut cut) {
         // Here the samples are cut before they are deflated: the Flate data is complete but holds
         // 1536 or 3071 of the 3072 bytes. The empty `fault` matches any text, so only the
         // picture's place is checked.
         return PagePdf(Stream("", kDrawX0), "/XObject << /X0 5 0 R >>",
                        {GreyPicture("/Filter /FlateDecode", Deflated(Apply(cut, Samples(64, 48))))});
       },
       "picture /X0 on page 1: ", ""},
      {"a JPEG under Flate",
       [jpeg](Cut cut) {
         // The JPEG is whole inside, and the Flate data around it is what ends early.
         return PagePdf(Stream("", kDrawX0), "/XObject << /X0 5 0 R >>",
                        {GreyPicture("/Filter [/FlateDecode /DCTDecode]", Apply(cut, Deflated(jpeg)))});
       },
       "picture /X0 on page 1: ", "Flate data cut short"},
      {"an inline picture under Flate",
       [](Cut cut) {
         // The compressed samples, 16 * 8 = 128 before deflating, stand raw between ID and EI in
         // contents that have no filter of their own.
         return PagePdf(Stream("", "q 200 0 0 100 20 20 cm BI /W 16 /H 8 /BPC 8 /CS /G /F /Fl ID " +
                                       Apply(cut, Deflated(Samples(16, 8))) + "\nEI Q\n"));
       },
       "inline picture 1 on page 1: ", "Flate data cut short"},
      {"a form's Flate contents",
       [](Cut cut) {
         return PagePdf(Stream("", kDrawX0), "/XObject << /X0 5 0 R >>",
                        {Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Filter /FlateDecode",
                                Apply(cut, Deflated(Drawing())))});
       },
       "the form of object ", "Flate data cut short"},
      {"Flate page contents, a bit of the checksum flipped",
       [](Cut cut) {
         std::string data = Deflated(Drawing());
         // Nothing is removed: one bit of the last byte, part of the checksum that ends zlib data,
         // is flipped. The two cut values pick different bits, so the data inflates to its end and
         // fails only when the checksum is compared.
         if (cut != Cut::kWhole) data.back() = static_cast<char>(data.back() ^ (cut == Cut::kHalf ? 0x10 : 0x01));
         return PagePdf(Stream("/Filter /FlateDecode", data));
       },
       "page 1: ", "Flate data that does not hold (incorrect data check)"},
  };
}

TEST(PdfEncryptedCut, EveryCutIsRefusedWithItsVerdictUnderEveryEncryption) {
  testsupport::TempDir dir;
  for (const mediatest::Encryption& encryption : mediatest::Encryptions()) {
    for (const Case& c : Cases()) {
      for (const Cut cut : {Cut::kWhole, Cut::kHalf, Cut::kLastByte}) {
        SCOPED_TRACE(std::string(encryption.label) + ", " + c.label +
                     (cut == Cut::kWhole ? ", whole" : cut == Cut::kHalf ? ", cut in half" : ", its last byte gone"));
        // The cut is made first and the finished file encrypted after it, so the encryption covers
        // data that is already short.
        const std::string pdf = mediatest::Encrypted(c.pdf(cut), encryption, dir);
        const std::string fault = Fault(pdf);
        if (cut == Cut::kWhole) {
          // The whole copy shows that a refusal below comes from the cut and not from the
          // encryption or the way the case is built.
          EXPECT_EQ(fault, "");
        } else {
          EXPECT_TRUE(fault.starts_with(c.where)) << fault;
          EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        }
      }
    }
  }
}

}  // namespace
