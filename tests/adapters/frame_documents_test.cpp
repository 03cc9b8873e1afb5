// The frame's document side on damaged answers as sites send them: which
// files open (truncated PDFs and pictures, a wrong stream length, a page
// that is no PDF, a PDF update cut short, a multi-page TIFF or animated
// GIF cut after its first picture, a JPEG page of a TIFF cut short; a writer's slip or a server's tail that
// is no damage; small PDFs that claim gigabytes), the page counts a page may give (huge, negative, not a
// number) under the page bound, the claim step of the work-item epilogue,
// and the page loop's requests for damaged pages (retried, then failed;
// a gzip header over a plain body leaves no file).

#include <gtest/gtest.h>
#include <qpdf/QPDFWriter.hh>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>

#include "adapters/frame/documents.h"
#include "adapters/frame/file_claim.h"
#include "adapters/frame/front_page.h"
#include "adapters/frame/page_loop.h"
#include "adapters/frame/work_item.h"
#include "dal/state/library_state.h"
#include "platform/image/jpeg_encode.h"
#include "tests/adapters/pdf_forms.h"
#include "tests/adapters/site_rows.h"
#include "tests/media/media_fixtures.h"
#include "tests/support/fixture_http.h"
#include "tests/support/zip_bomb.h"

namespace {

using namespace brivo;
using namespace brivo::adapters;

std::string Jpeg() {
  const auto bytes = img::EncodeJpeg(img::Bitmap::Create(40, 30, 3, 128), 80);
  return std::string(bytes.begin(), bytes.end());
}

std::string HalfZeroed(const std::string& jpeg) {
  const auto bytes = mediatest::ScanHalfZeroed(std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
  return std::string(bytes.begin(), bytes.end());
}

std::string Pdf() { return adaptertest::SiteFixture("cprs", "claims.pdf"); }

// The PDF with every direct stream length three bytes too long.
std::string WrongStreamLength() {
  const std::string pdf = Pdf();
  std::string out;
  const std::regex length("/Length (\\d+)(?!\\s+\\d+\\s+R)");
  auto begin = std::sregex_iterator(pdf.begin(), pdf.end(), length);
  std::size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    out += pdf.substr(last, static_cast<std::size_t>(it->position()) - last);
    out += "/Length " + std::to_string(std::stoi((*it)[1]) + 3);
    last = static_cast<std::size_t>(it->position() + it->length());
  }
  return out + pdf.substr(last);
}

// The same bytes with the first direct stream length changed by delta.
std::string FirstLengthOff(const std::string& pdf, int delta) {
  const std::size_t key = pdf.find("/Length ") + 8;
  const std::size_t end = pdf.find_first_not_of("0123456789", key);
  return pdf.substr(0, key) + std::to_string(std::stoi(pdf.substr(key, end - key)) + delta) + pdf.substr(end);
}

// Where the data of the n-th stream begins.
std::size_t StreamData(const std::string& pdf, int n) { return pdftest::Find(pdf, "\nstream\n", n) + 8; }

std::string Bytes(const std::string& path) {
  const std::vector<uint8_t> bytes = mediatest::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The first `from` in pdf replaced by `to`.
std::string Replaced(std::string pdf, const std::string& from, const std::string& to) {
  return pdf.replace(pdf.find(from), from.size(), to);
}

// The number after the last `key` changed by delta.
std::string NumberOff(const std::string& pdf, const std::string& key, int delta) {
  const std::size_t at = pdf.rfind(key) + key.size();
  const std::size_t end = pdf.find_first_not_of("0123456789", at);
  return pdf.substr(0, at) + std::to_string(std::stoll(pdf.substr(at, end - at)) + delta) + pdf.substr(end);
}

std::string Cut(const std::string& bytes, double share) {
  return bytes.substr(0, static_cast<std::size_t>(static_cast<double>(bytes.size()) * share));
}

class FrameDocumentsTest : public adaptertest::SiteWorld {
 protected:
  void SetBound(const std::string& value) {
    Exec("UPDATE SystemConfig SET Value = '" + value + "' WHERE NameE = 'DocPageBound'");
    korm::dal::ThreadState().g_SystemConfigCache.reset();
  }
};

TEST_P(FrameDocumentsTest, WhichFilesOpen) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  ASSERT_NE(WrongStreamLength(), Pdf());
  const std::string pdf = Pdf();
  const std::string jpeg = Jpeg();
  const std::filesystem::path made = DownloadFolder();
  const img::Bitmap page = mediatest::BlackBox(600, 800, 50, 60, 550, 740);
  mediatest::WriteTiff(made / "made.tif", {page, page, page}, mediatest::TiffKind::FaxG4);
  const std::string tiff = Bytes(made / "made.tif");
  const std::vector<uint8_t> faxBytes = mediatest::FaxWithoutStripSizes(made / "fax.tif", 1728, 2200);
  const std::string fax(faxBytes.begin(), faxBytes.end());
  const auto frame = [](int shade) {
    return mediatest::MakeBitmap(120, 90, 3, [shade](int x, int y, int c) {
      return static_cast<uint8_t>((x * 2 + y * 3 + c * 40 + shade) % 200);
    });
  };
  mediatest::WriteGif(made / "made.gif", std::vector<img::Bitmap>{frame(0), frame(50), frame(100)});
  const auto scan = [](int channels) {
    return mediatest::MakeBitmap(320, 400, channels, [](int x, int y, int c) {
      return static_cast<uint8_t>((x * 3 + y * 5 + c * 70) % 256 ^ ((x / 9 + y / 7) % 2) * 90);
    });
  };
  const auto jpegPages = [&](const std::vector<img::Bitmap>& pages) {
    const std::vector<uint8_t> bytes = mediatest::WithoutStripSizes(made / "jpeg.tif", pages, mediatest::TiffKind::Jpeg);
    return std::string(bytes.begin(), bytes.end());
  };
  const std::string greyJpeg = jpegPages({scan(1)});
  const std::string colourJpeg = jpegPages({scan(3)});
  const std::string threeJpeg = jpegPages({scan(3), scan(3), scan(3)});
  const std::string gif = Bytes(made / "made.gif");
  const struct {
    const char* label;
    const char* name;
    std::optional<std::string> bytes;  // none: no file
    FileKind kind;
    bool opens;
  } cases[] = {
      {"whole PDF", "a.pdf", pdf, FileKind::kPdf, true},
      {"whole PDF, any kind", "b.pdf", pdf, FileKind::kAny, true},
      {"PDF where a picture is due", "c.jpg", pdf, FileKind::kImage, false},
      {"PDF cut in half", "d.pdf", pdf.substr(0, pdf.size() / 2), FileKind::kPdf, false},
      {"PDF cut in half, any kind", "e.pdf", pdf.substr(0, pdf.size() / 2), FileKind::kAny, false},
      {"PDF without its last bytes", "f.pdf", pdf.substr(0, pdf.size() - 8), FileKind::kPdf, false},
      {"PDF with a wrong stream length", "g.pdf", WrongStreamLength(), FileKind::kPdf, false},
      {"an error page where a PDF is due", "h.pdf", "<html><body>busy</body></html>", FileKind::kPdf, false},
      {"an error page named as a PDF, any kind", "i.pdf", "<html><body>busy</body></html>", FileKind::kAny, false},
      {"an error page named as a picture, any kind", "j.tif", "<p>busy</p>", FileKind::kAny, false},
      {"a text page under its own name", "k.htm", "<p>text</p>", FileKind::kAny, true},
      {"empty file", "l.htm", "", FileKind::kAny, false},
      {"no file", "m.pdf", std::nullopt, FileKind::kAny, false},
      {"whole picture", "n.jpg", jpeg, FileKind::kImage, true},
      {"whole picture under another picture name, any kind", "o.tif", jpeg, FileKind::kAny, true},
      {"picture cut in half", "p.jpg", jpeg.substr(0, jpeg.size() / 2), FileKind::kImage, false},
      {"picture cut in half, any kind", "q.jpg", jpeg.substr(0, jpeg.size() / 2), FileKind::kAny, false},
      {"3-page G4 TIFF", "r.tif", tiff, FileKind::kImage, true},
      {"3-page G4 TIFF, any kind", "s.tif", tiff, FileKind::kAny, true},
      {"3-page G4 TIFF cut at half", "t.tif", Cut(tiff, 0.5), FileKind::kImage, false},
      {"3-page G4 TIFF cut at half, any kind", "u.tif", Cut(tiff, 0.5), FileKind::kAny, false},
      {"3-page G4 TIFF cut at 90 %", "v.tif", Cut(tiff, 0.9), FileKind::kImage, false},
      {"G4 page without strip sizes", "w.tif", fax, FileKind::kImage, true},
      {"G4 page without strip sizes cut at 60 %", "wa.tif", Cut(fax, 0.6), FileKind::kImage, false},
      {"G4 page without strip sizes cut at 60 %, any kind", "wb.tif", Cut(fax, 0.6), FileKind::kAny, false},
      {"grey JPEG page without strip sizes", "wc.tif", greyJpeg, FileKind::kImage, true},
      {"grey JPEG page without strip sizes cut at 95 %", "wd.tif", Cut(greyJpeg, 0.95), FileKind::kImage, false},
      {"colour JPEG page without strip sizes", "we.tif", colourJpeg, FileKind::kImage, true},
      {"colour JPEG page without strip sizes cut at 60 %", "wf.tif", Cut(colourJpeg, 0.6), FileKind::kAny, false},
      {"3 colour JPEG pages without strip sizes", "wg.tif", threeJpeg, FileKind::kAny, true},
      {"3 colour JPEG pages without strip sizes cut at 99 %", "wh.tif", Cut(threeJpeg, 0.99), FileKind::kImage, false},
      {"animated GIF", "x.gif", gif, FileKind::kImage, true},
      {"animated GIF cut at 60 %", "y.gif", Cut(gif, 0.6), FileKind::kImage, false},
      {"animated GIF cut at 60 %, any kind", "z.gif", Cut(gif, 0.6), FileKind::kAny, false},
      {"animated GIF without its trailer", "za.gif", gif.substr(0, gif.size() - 1), FileKind::kImage, false},
  };
  for (const auto& c : cases) {
    const std::string path = c.bytes ? Write(c.name, *c.bytes) : DownloadFolder() + "/" + c.name;
    EXPECT_EQ(FileOpens(path, c.kind), c.opens) << c.label;
  }
}

// PDFs as sites serve them, whole in every form, and as downloads damage
// them: cut at many lengths (in a stream, in the cross-reference, in the
// trailer, in the last revision of an updated file, where a reader would
// open the revision before), a stream length that does not hold, a block
// lost or sent twice, a flipped byte in compressed data.
TEST_P(FrameDocumentsTest, PdfFilesOpenOnlyWhole) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  using pdftest::Rewritten;
  const std::string hand = pdftest::HandWritten(3);
  const std::string compressed = Rewritten(hand, [](QPDFWriter&) {});
  const std::string objectStreams = Rewritten(hand, [](QPDFWriter& w) { w.setObjectStreamMode(qpdf_o_generate); });
  const std::string linearized = Rewritten(hand, [](QPDFWriter& w) { w.setLinearization(true); });
  const std::string linearizedStreams = Rewritten(hand, [](QPDFWriter& w) {
    w.setLinearization(true);
    w.setObjectStreamMode(qpdf_o_generate);
  });
  // QDF keeps every stream length in an object of its own.
  const std::string indirectLengths = Rewritten(hand, [](QPDFWriter& w) { w.setQDFMode(true); });
  const std::string ownerRc4 = Rewritten(hand, [](QPDFWriter& w) {
    w.setR4EncryptionParametersInsecure("", "owner", true, true, true, true, true, true, qpdf_r3p_full, true, false);
  });
  const std::string ownerAes = Rewritten(hand, [](QPDFWriter& w) {
    w.setR6EncryptionParameters("", "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
  });
  const std::string version17 = Rewritten(hand, [](QPDFWriter& w) { w.forcePDFVersion("1.7"); });
  const std::string version20 = Rewritten(hand, [](QPDFWriter& w) {
    w.forcePDFVersion("2.0");
    w.setObjectStreamMode(qpdf_o_generate);
  });
  std::size_t updateSize = 0;
  const std::string updated = pdftest::WithPageAdded(hand, &updateSize);
  const std::string updatedTwice = pdftest::WithPageAdded(updated);
  ASSERT_GT(updateSize, 310u) << "the cuts below must fall inside the update";
  const std::string titled = pdftest::HandWritten(3, "Upstream\nand downstream valves");
  ASSERT_NE(titled.find("Upstream\nand downstream"), std::string::npos);
  const std::string htmlTail = hand + "\r\n<html><body><p>" + std::string(1500, 'x') + "</p></body></html>\r\n";

  struct Row {
    std::string label;
    std::string bytes;
    bool opens;
  };
  std::vector<Row> rows = {
      {"hand-written, 3 pages", hand, true},
      {"compressed streams", compressed, true},
      {"object and cross-reference streams", objectStreams, true},
      {"linearized", linearized, true},
      {"linearized, object streams", linearizedStreams, true},
      {"indirect stream lengths", indirectLengths, true},
      {"owner password only, RC4", ownerRc4, true},
      {"owner password only, AES-256", ownerAes, true},
      {"PDF 1.7", version17, true},
      {"PDF 2.0", version20, true},
      {"one incremental update", updated, true},
      {"two incremental updates", updatedTwice, true},
      {"a title holding \"stream\" before a line break", titled, true},
      {"an HTML tail", htmlTail, true},
      {"a scanned page in CCITT G4", pdftest::WithScannedPicture(hand, "/CCITTFaxDecode"), true},
      {"a scanned page in JBIG2", pdftest::WithScannedPicture(hand, "/JBIG2Decode"), true},
      {"no line break after the end marker", hand.substr(0, hand.size() - 1), true},
      {"an HTML tail whose script holds \"var obj =\"",
       hand + "<html><head><script>var obj = {page: 1};</script></head><body>x</body></html>\n", true},
      {"a page holding the word \"trailer\" after the end marker",
       hand + "\r\n<html><body><p>See the trailer\nof the film</p></body></html>", true},
      {"404 Not Found after the end marker", hand + "404 Not Found", true},
      {"a number after the end marker", hand + "\n12", false},
      {"an object header after the end marker", hand + "\r\n12 0 obj\n<< /Type /Page", false},
      {"an object header cut in its keyword", hand + "\n12 0 ob", false},
      {"a cross-reference after the end marker", hand + "xref\n0 1", false},
      // A writer's slips that move no byte: both readers take every object
      // where the cross-reference says.
      {"a carriage return alone after \"stream\"", Replaced(hand, "\nstream\n", "\nstream\r"), true},
      {"a space after \"stream\"", pdftest::WithXrefRebuilt(Replaced(hand, "\nstream\n", "\nstream \n")), true},
      {"a trailer /Size too large", NumberOff(hand, "/Size ", 5), true},
      {"a trailer /Size too small", NumberOff(hand, "/Size ", -2), true},
      {"a key given twice",
       pdftest::WithXrefRebuilt(
           Replaced(hand, "/MediaBox [0 0 595 842]", "/MediaBox [0 0 595 842] /MediaBox [0 0 595 842]")),
       true},
      {"startxref one byte early", NumberOff(hand, "startxref\n", -1), true},
      {"startxref one byte late", NumberOff(hand, "startxref\n", 1), false},
      {"a byte lost before an object", Replaced(hand, "endobj\n4 0 obj", "endobj4 0 obj"), false},
      {"a byte sent twice before an object", Replaced(hand, "endobj\n4 0 obj", "endobj\nn4 0 obj"), false},
      {"a stream length three bytes long", FirstLengthOff(hand, 3), false},
      {"a stream length three bytes short", FirstLengthOff(hand, -3), false},
      {"an indirect stream length three bytes long",
       [&] {
         // The length object of the first stream: "<n> 0 obj\n<length>\nendobj".
         const std::size_t ref = indirectLengths.find("/Length ") + 8;
         const std::string id = indirectLengths.substr(ref, indirectLengths.find(' ', ref) - ref);
         const std::size_t object = indirectLengths.find("\n" + id + " 0 obj\n") + id.size() + 8;
         const std::size_t end = indirectLengths.find('\n', object);
         const int length = std::stoi(indirectLengths.substr(object, end - object));
         return indirectLengths.substr(0, object) + std::to_string(length + 3) + indirectLengths.substr(end);
       }(),
       false},
      {"in the cross-reference", hand.substr(0, pdftest::Find(hand, "\nxref\n") + 40), false},
      {"in the trailer", hand.substr(0, pdftest::Find(hand, "trailer") + 12), false},
      {"in the startxref offset", hand.substr(0, pdftest::Find(hand, "startxref") + 12), false},
      {"in the end marker", hand.substr(0, hand.size() - 3), false},
      {"a block lost in a stream",
       hand.substr(0, StreamData(hand, 1) + 20) + hand.substr(StreamData(hand, 1) + 60), false},
      {"a block sent twice", objectStreams.substr(0, 400) + objectStreams.substr(300), false},
      {"a flipped byte in compressed data",
       [&] {
         std::string bytes = compressed;
         bytes[StreamData(bytes, 1) + 12] ^= 0x5a;
         return bytes;
       }(),
       false},
  };
  for (int n = 0; n < 3; ++n) {
    rows.push_back({"inside stream " + std::to_string(n + 1), hand.substr(0, StreamData(hand, n) + 30), false});
  }
  const std::pair<const char*, const std::string*> forms[] = {
      {"hand-written", &hand},         {"compressed", &compressed}, {"object streams", &objectStreams},
      {"linearized", &linearized},     {"owner password", &ownerAes}, {"indirect lengths", &indirectLengths},
      {"one update", &updated},
  };
  for (const auto& [form, bytes] : forms) {
    for (int k = 1; k < 12; ++k) {
      rows.push_back({std::string(form) + " cut at " + std::to_string(k) + "/12", Cut(*bytes, k / 12.0), false});
    }
  }
  // The last revision of an updated file cut: readers open the one before.
  for (const auto& [form, bytes] : {std::pair{"one update", &updated}, std::pair{"two updates", &updatedTwice}}) {
    for (std::size_t cut = 5; cut <= 300; ++cut) {
      rows.push_back({std::string(form) + " without its last " + std::to_string(cut) + " bytes",
                      bytes->substr(0, bytes->size() - cut), false});
    }
  }
  // Cut just after the earlier end marker: the update's first bytes only.
  for (std::size_t kept = 2; kept <= 8; ++kept) {
    rows.push_back({"update cut after " + std::to_string(kept) + " bytes", updated.substr(0, hand.size() + kept),
                    false});
  }

  int n = 0;
  for (const Row& row : rows) {
    const std::string path = Write("pdf" + std::to_string(++n) + ".pdf", row.bytes);
    EXPECT_EQ(FileOpens(path, FileKind::kPdf), row.opens) << row.label;
    EXPECT_EQ(FileOpens(path, FileKind::kAny), row.opens) << row.label << ", any kind";
  }
}

std::string Deflated(const std::string& bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
  out.resize(size);
  return out;
}

// Files as small as a few KB that claim gigabytes: each stream is decoded
// once however often pages name it, and a document is refused once its
// pages, one stream or all of them pass the bounds (all of them may decode
// to what the document's own pages are allowed, scans of every page), a
// picture once it passes the picture layer's pixel bound, an object stream
// (which qpdf holds whole in memory) once it passes its own, before anything
// is inflated into memory.
TEST_P(FrameDocumentsTest, BombsCostNoMoreThanTheBounds) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  const std::string jpeg = Jpeg();
  const struct {
    const char* label;
    const char* bound;  // DocPageBound; "" keeps the default
    std::string bytes;
    bool opens;
  } cases[] = {
      {"one page naming one 3 MiB stream three times under a bound of 4", "4", pdftest::ZeroPages(1, 3, 3, true), true},
      {"ten pages sharing one 3 MiB stream under a bound of 10", "10", pdftest::ZeroPages(10, 1, 3, true), true},
      {"eleven pages under a bound of ten", "10", pdftest::ZeroPages(11, 1, 0, true), false},
      {"two pages of a 3 MiB stream each under a bound of 4", "4", pdftest::ZeroPages(2, 1, 3, false), true},
      {"30 pages of 9 MiB each, as grey scans at 300 dpi, under a bound of 30", "30",
       pdftest::ZeroPages(30, 1, 9, false), true},
      {"10 pages of 25 MiB each, as colour scans at 300 dpi, under a bound of 10", "10",
       pdftest::ZeroPages(10, 1, 25, false), true},
      {"two pages of a 300 MiB stream each, as colour scans of A3 at 600 dpi, default bounds", "",
       pdftest::ZeroPages(2, 1, 300, false), true},
      {"two pages of a 500 MiB stream each, default bounds", "", pdftest::ZeroPages(2, 1, 500, false), false},
      {"one 600 MiB stream, default bounds", "", pdftest::ZeroPages(1, 1, 600, true), false},
      {"one page naming one 400 MiB stream three times, default bounds", "", pdftest::ZeroPages(1, 3, 400, true), true},
      {"catalog and page in an object stream of a few hundred bytes", "", pdftest::ObjectStreamBomb(0), true},
      {"catalog and page in an object stream of 200 MiB, default bounds", "", pdftest::ObjectStreamBomb(200), false},
      {"a progressive 16000 x 16000 JPEG", "", pdftest::JpegPicture(pdftest::ProgressiveHeader(jpeg, 16000, 16000)), false},
      {"a progressive 24000 x 24000 JPEG", "", pdftest::JpegPicture(pdftest::ProgressiveHeader(jpeg, 24000, 24000)), false},
      {"a 16000 x 16000 JPEG", "", pdftest::JpegPicture(pdftest::GreyJpeg(16000, 16000)), false},
      {"a JPEG", "", pdftest::JpegPicture(jpeg), true},
      {"a JPEG under Flate", "", pdftest::JpegPicture(Deflated(jpeg), "[/FlateDecode /DCTDecode]"), true},
      {"a JPEG cut in its data", "", pdftest::JpegPicture(jpeg.substr(0, jpeg.size() / 2)), false},
      {"a JPEG whose data is half zeros", "", pdftest::JpegPicture(HalfZeroed(jpeg)), false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SetBound(c.bound);
    const std::string path = Write("bomb" + std::to_string(++n) + ".pdf", c.bytes);
    EXPECT_EQ(FileOpens(path, FileKind::kPdf), c.opens) << c.label;
  }
  SetBound("");
  // A refusal says why in the log.
  EXPECT_NE(EngineLog().find(" refused at a bound: the document has more than 10 pages"), std::string::npos)
      << EngineLog();
  EXPECT_NE(EngineLog().find("a stream decodes to more than 512 MiB"), std::string::npos);
  EXPECT_NE(EngineLog().find("an object stream decodes to more than 64 MiB"), std::string::npos);
  // A document past what its pages may decode to is refused at a bound, not as damaged.
  const std::string allowance = "the streams decode to more than the 896 MiB allowed for 2 pages";
  EXPECT_NE(EngineLog().find(" refused at a bound: " + allowance), std::string::npos) << EngineLog();
  EXPECT_EQ(EngineLog().find(allowance), EngineLog().find(" refused at a bound: " + allowance) + 21);
  EXPECT_NE(EngineLog().find("the image is too large (16000 x 16000 pixels)"), std::string::npos);
}

// libjpeg's warning on a picture it still reads goes to the log, never to
// the standard streams; the picture is no damage.
TEST_P(FrameDocumentsTest, PictureWarningsGoToTheLog) {
  ASSERT_TRUE(NewCase("", wtDownDoc));
  const std::string jpeg = Jpeg();
  // Stray bytes between two markers, as some scanners leave them.
  const std::size_t tables = jpeg.find("\xff\xdb");
  const std::string stray = jpeg.substr(0, tables) + std::string(3, '\0') + jpeg.substr(tables);
  const std::string path = Write("stray.pdf", pdftest::JpegPicture(stray));
  testing::internal::CaptureStderr();
  const bool opens = FileOpens(path, FileKind::kPdf);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(opens);
  EXPECT_EQ(printed, "");
  EXPECT_NE(EngineLog().find("Corrupt JPEG data: 3 extraneous bytes before marker 0xdb"), std::string::npos)
      << EngineLog();
}

TEST_P(FrameDocumentsTest, PageCountsUnderTheBound) {
  const struct {
    const char* label;
    const char* bound;  // the setting; "" keeps the default
    const char* text;
    std::optional<int32_t> count;
  } cases[] = {
      {"a count", "", "12", 12},
      {"blanks around it", "", " 7\r\n", 7},
      {"none", "", "0", 0},
      {"at the default bound", "", "5000", 5000},
      {"above the default bound", "", "5001", std::nullopt},
      {"eight nines", "", "99999999", std::nullopt},
      {"the top of a 32-bit number", "", "2147483647", std::nullopt},
      {"past it", "", "2147483648", std::nullopt},
      {"negative", "", "-1", std::nullopt},
      {"a word", "", "twelve", std::nullopt},
      {"a number and a word", "", "12 pages", std::nullopt},
      {"empty", "", "", std::nullopt},
      {"at a bound of 3", "3", "3", 3},
      {"above a bound of 3", "3", "4", std::nullopt},
      {"an unreadable bound keeps the default", "many", "4000", 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SetBound(c.bound);
    const auto kase = NewCase("", wtDownDoc);
    ASSERT_TRUE(kase);
    EXPECT_EQ(ReadPageCount(c.text, wtDownDoc, "clsTestServer"), c.count);
    EXPECT_EQ(kase->ErrInfo().find("[Err_ParsingFormat]") != std::string::npos, !c.count) << kase->ErrInfo();
  }
}

// A member that claims its file, whatever is on disk: the epilogue's claim
// step lets "1" stand only for a file that opens.
TEST_P(FrameDocumentsTest, ClaimStepOfTheEpilogue) {
  const std::string pdf = Pdf();
  const struct {
    const char* label;
    FileColumn column;
    int32_t bit;
    const char* file;
    std::optional<std::string> bytes;
    const char* status;
    bool done;
  } cases[] = {
      {"document that opens", FileColumn::kDocument, wtDownDoc, "Doc.pdf", pdf, "1", true},
      {"no document written", FileColumn::kDocument, wtDownDoc, "Doc.pdf", std::nullopt, "3", false},
      {"empty document", FileColumn::kDocument, wtDownDoc, "Doc.pdf", "", "3", false},
      {"truncated document", FileColumn::kDocument, wtDownDoc, "Doc.pdf", pdf.substr(0, 300), "3", false},
      {"front page with a wrong stream length", FileColumn::kFrontPage, wtDownDocFrontPage, "DocFrontPage.pdf",
       WrongStreamLength(), "3", false},
      {"front page that opens", FileColumn::kFrontPage, wtDownDocFrontPage, "DocFrontPage.pdf", pdf, "1", true},
      {"picture that decodes", FileColumn::kPicture, wtDownAbstractPic, "AbstractPic.jpg", Jpeg(), "1", true},
      {"picture cut short", FileColumn::kPicture, wtDownAbstractPic, "AbstractPic.jpg", Jpeg().substr(0, 200), "3",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto kase = NewCase("", c.bit);
    ASSERT_TRUE(kase);
    std::filesystem::remove(DownloadFolder() + "/" + c.file);
    if (c.bytes) Write(c.file, *c.bytes);
    RunWorkItem("clsTestServer", "DownTest", c.bit, c.column, [&](bool&) {
      const FileColumn column = c.column;
      if (column == FileColumn::kDocument) kase->SetDocStatusID("1");
      if (column == FileColumn::kFrontPage) kase->SetDocFStatusID("1");
      if (column == FileColumn::kPicture) kase->SetAPicStatusID("1");
      modCommon::SetWorkDone(c.bit);
    });
    const std::string status = c.column == FileColumn::kDocument    ? kase->DocStatusID()
                               : c.column == FileColumn::kFrontPage ? kase->DocFStatusID()
                                                                    : kase->APicStatusID();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(modCommon::IsWorkDone(c.bit), c.done);
    EXPECT_EQ(kase->ErrInfo().find("[Err_Download]") != std::string::npos, !c.done) << kase->ErrInfo();
    // A refused claim leaves no damaged file for a later run to take from the cache.
    if (!c.done) {
      EXPECT_FALSE(std::filesystem::exists(DownloadFolder() + "/" + c.file));
    }
  }
}

// Pages as the site damages them: each page of a three-page document is
// served so; the loop asks again as the engine does, then gives up on the
// document at the first page that still fails.
TEST_P(FrameDocumentsTest, DamagedPagesInThePageLoop) {
  const std::string pdf = Pdf();
  const std::string updated = pdftest::WithPageAdded(pdftest::HandWritten(3));
  const std::string cutUpdate = updated.substr(0, updated.size() - 40);
  const struct {
    const char* label;
    testsupport::Reply second;  // how page 2 is served
    size_t requests;            // pages 1 and 2; page 3 is never asked for after a failure
    bool whole;
  } cases[] = {
      {"every page whole", testsupport::Reply::Ok(pdf, "application/pdf"), 3, true},
      {"page 2 truncated", testsupport::Reply::Ok(pdf.substr(0, pdf.size() / 2), "application/pdf"), 1 + 4, false},
      {"page 2 with a wrong stream length", testsupport::Reply::Ok(WrongStreamLength(), "application/pdf"), 1 + 4,
       false},
      {"page 2 an error page", testsupport::Reply::Ok("<p>Please wait and try again later</p>"), 1 + 4, false},
      {"page 2 an update cut short", testsupport::Reply::Ok(cutUpdate, "application/pdf"), 1 + 4, false},
      // A coding that does not decode is a damaged transfer, asked again as one.
      {"page 2 gzip over a plain body",
       testsupport::Reply::Ok(pdf, "application/pdf").Header("Content-Encoding", "gzip"), 1 + 4, false},
      {"page 2 cut gzip, its name in capitals",
       testsupport::Reply::Ok(testsupport::GzipBytes(pdf).substr(0, 40), "application/pdf")
           .Header("Content-Encoding", "GZIP"),
       1 + 4, false},
      {"page 2 x-gzip", testsupport::Reply::Ok(testsupport::GzipBytes(pdf), "application/pdf")
                            .Header("Content-Encoding", "x-gzip"),
       3, true},
      {"page 2 raw deflate", testsupport::Reply::Ok(testsupport::RawDeflateBytes(pdf), "application/pdf")
                                 .Header("Content-Encoding", "Deflate"),
       3, true},
      // Past its bound the answer itself is at fault: asked once.
      {"page 2 a gzip bomb", testsupport::Reply::Ok(testsupport::GzipOfZeros(300), "application/pdf")
                                 .Header("Content-Encoding", "gzip"),
       1 + 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    site.ClearRoutes();
    site.On({.path = "/p1.pdf"}, testsupport::Reply::Ok(pdf, "application/pdf"));
    site.On({.path = "/p2.pdf"}, c.second);
    site.On({.path = "/p3.pdf"}, testsupport::Reply::Ok(pdf, "application/pdf"));
    site.ClearRequests();
    const auto kase = NewCase("", wtDownDoc);
    ASSERT_TRUE(kase);
    const std::string pages = DownloadFolder() + "/Pages";
    std::filesystem::remove_all(pages);
    std::filesystem::create_directories(pages);
    PageLoop loop(wtDownDoc, "clsTestServer");
    const PageLoop::End end = loop.Run(3, [&](int32_t p) {
      const std::string url = site.Url("/p" + std::to_string(p) + ".pdf");
      return DocPage{pages + "/" + Padded(p, 6) + ".pdf", Padded(p, 6) + ".pdf", [url](const std::string& file) {
                       return modCommon::GetPageData(wtDownDoc, url, file, "GET", "", nullptr, nullptr);
                     }};
    });
    EXPECT_EQ(end, c.whole ? PageLoop::End::kAll : PageLoop::End::kFailed);
    EXPECT_EQ(loop.Whole(), c.whole);
    EXPECT_EQ(site.RequestCount(), c.requests);
    EXPECT_EQ(std::filesystem::exists(pages + "/000002.pdf"), c.whole);
    EXPECT_FALSE(std::filesystem::exists(pages + "/000003.pdf") && !c.whole);
  }
}

// A cached page that no longer opens (cut by a run that ended in its
// write) and whose fetch fails again goes; the front page made of the
// documents' first pages merges only when every one opens, never a damaged
// one left on disk.
TEST_P(FrameDocumentsTest, ADamagedCachedPageIsNeverMerged) {
  const std::string pdf = Pdf();
  const struct {
    const char* label;
    std::optional<std::string> refetched;  // none: the fetch fails; "": DownDoc ends before its loop
    bool merged;
  } cases[] = {
      {"the page's fetch fails again", std::nullopt, false},
      {"DownDoc ends before it fetches the page", "", false},
      {"the page comes whole again", pdf, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto kase = NewCase("", wtDownDocFrontPage);
    ASSERT_TRUE(kase);
    const std::string first = Write("Pages/000001.pdf", pdf);
    const std::string damaged = Write("Pages/100001.pdf", pdf.substr(0, pdf.size() / 2));
    com::Dictionary firstPages;
    firstPages.Set(com::Variant(first), com::Variant("A_1.pdf"));
    firstPages.Set(com::Variant(damaged), com::Variant("B_1.pdf"));
    int downDocs = 0;
    FrontPageFromPageFiles(wtDownDocFrontPage, firstPages, [&](int32_t bit) {
      ++downDocs;
      if (c.refetched && c.refetched->empty()) return;
      const bool fetched = FetchPageFile(bit, damaged, [&](const std::string& file) {
        if (!c.refetched) return false;
        std::ofstream(file, std::ios::binary) << *c.refetched;
        return true;
      });
      EXPECT_EQ(fetched, c.merged);
    });
    EXPECT_EQ(downDocs, 1);
    EXPECT_EQ(std::filesystem::exists(damaged), c.merged);
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_EQ(std::filesystem::exists(FrontPageFile()), c.merged);
    EXPECT_EQ(modCommon::IsWorkDone(wtDownDocFrontPage), c.merged);
    EXPECT_EQ(kase->DocFStatusID(), c.merged ? "1" : "");
  }
}

// A page file gone after the page loop kept it (another program removed
// it, a disk went away): neither the document nor the front page is made,
// and the case's text names that page, not the file being made.
TEST_P(FrameDocumentsTest, APageFileGoneBeforeTheMergeIsNamed) {
  const struct {
    const char* label;
    int32_t bit;
    FileColumn column;
    std::function<bool(const com::Dictionary&)> merge;
  } items[] = {
      {"document", wtDownDoc, FileColumn::kDocument,
       [](const com::Dictionary& pages) { return MergeDocument(wtDownDoc, pages); }},
      {"front page", wtDownDocFrontPage, FileColumn::kFrontPage,
       [](const com::Dictionary& pages) { return MergeFrontPage(wtDownDocFrontPage, pages); }},
  };
  for (const auto& item : items) {
    SCOPED_TRACE(item.label);
    const auto kase = NewCase("", item.bit);
    ASSERT_TRUE(kase);
    com::Dictionary pages;
    pages.Set(com::Variant(Write("Pages/000001.pdf", Pdf())), com::Variant("000001.pdf"));
    const std::string gone = DownloadFolder() + "/Pages/100001.pdf";
    pages.Set(com::Variant(gone), com::Variant("100001.pdf"));
    RunWorkItem("clsTestServer", "DownTest", item.bit, item.column,
                [&](bool&) { EXPECT_FALSE(item.merge(pages)); });
    EXPECT_FALSE(std::filesystem::exists(ColumnFile(item.column)));
    EXPECT_EQ(FileStatus(*kase, item.column), "3");
    EXPECT_NE(kase->ErrInfo().find(gone), std::string::npos) << kase->ErrInfo();
    EXPECT_EQ(kase->ErrInfo().find("missing or damaged"), std::string::npos) << kase->ErrInfo();
  }
}

// A count above the bound asks the site nothing: the item fails as a page
// that does not read as expected.
TEST_P(FrameDocumentsTest, TheBoundHoldsOverEveryDocumentOfACase) {
  SetBound("4");
  const auto kase = NewCase("", wtDownDoc);
  ASSERT_TRUE(kase);
  PageLoop loop(wtDownDoc, "clsTestServer");
  int asked = 0;
  const auto page = [&](int32_t p) {
    return DocPage{DownloadFolder() + "/never" + std::to_string(p), "", [&](const std::string&) {
                     ++asked;
                     return false;
                   }};
  };
  EXPECT_EQ(loop.Run(0, page), PageLoop::End::kAll);
  EXPECT_EQ(loop.Run(5, page), PageLoop::End::kRefused);
  EXPECT_EQ(asked, 0);
  EXPECT_NE(kase->ErrInfo().find("[Err_ParsingFormat]"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, FrameDocumentsTest, testing::Values(dbtest::Engine::Sqlite), dbtest::EngineName);

}  // namespace
