#include "tests/adapters/pdf_forms.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <zlib.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <vector>

// After <cstddef> and <cstdio>: jpeglib.h uses size_t and FILE.
#include <jpeglib.h>

namespace pdftest {

namespace {

std::string Offset(std::size_t at) {
  char entry[32];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
  return entry;
}

// A page's text: some lines, so that cuts can fall inside its stream.
std::string Content(int page) {
  std::string text = "BT /F1 14 Tf 72 760 Td 18 TL\n";
  text += "(Page " + std::to_string(page) + ") Tj\n";
  for (int line = 1; line <= 8; ++line) {
    text += "T* (" + std::to_string(line) + ". A valve with an upstream and a downstream seat.) Tj\n";
  }
  return text + "ET";
}

std::string Stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

constexpr char kFont[] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

}  // namespace

std::string HandWritten(int pages, const std::string& title) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", kFont};
  std::string kids;
  for (int p = 1; p <= pages; ++p) {
    const std::size_t page = objects.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " +
                      std::to_string(page + 1) + " 0 R >>");
    objects.push_back(Stream(Content(p)));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  std::string info;
  if (!title.empty()) {
    objects.push_back("<< /Title (" + title + ") /Producer (test) >>");
    info = " /Info " + std::to_string(objects.size()) + " 0 R";
  }
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t at : offsets) pdf += Offset(at);
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" + info + " >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

namespace {

std::string WriteOut(QPDF& in, const std::function<void(QPDFWriter&)>& configure = {}) {
  QPDFWriter writer(in);
  writer.setOutputMemory();
  writer.setStaticID(true);
  if (configure) configure(writer);
  writer.write();
  const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
}

}  // namespace

std::string Rewritten(const std::string& pdf, const std::function<void(QPDFWriter&)>& configure) {
  QPDF in;
  in.processMemoryFile("form", pdf.data(), pdf.size());
  return WriteOut(in, configure);
}

std::string WithPageAdded(const std::string& pdf, std::size_t* update_size) {
  QPDF in;
  in.processMemoryFile("form", pdf.data(), pdf.size());
  const int size = static_cast<int>(in.getTrailer().getKey("/Size").getIntValue());
  QPDFObjectHandle root = in.getRoot();
  QPDFObjectHandle pagesTree = root.getKey("/Pages");
  const int pagesId = pagesTree.getObjectID();
  const int count = static_cast<int>(pagesTree.getKey("/Count").getIntValue());
  std::string kids;
  for (QPDFObjectHandle& kid : pagesTree.getKey("/Kids").aitems()) kids += kid.unparse() + " ";
  const std::size_t startxref = pdf.rfind("startxref");
  if (startxref == std::string::npos) throw std::runtime_error("no startxref");
  const std::string prev = std::to_string(std::stoull(pdf.substr(startxref + 9)));

  const int page = size;
  const int contents = size + 1;
  std::string update = "\n";
  const std::size_t pageAt = pdf.size() + update.size();
  update += std::to_string(page) + " 0 obj\n<< /Type /Page /Parent " + std::to_string(pagesId) +
            " 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 " + kFont + " >> >> /Contents " +
            std::to_string(contents) + " 0 R >>\nendobj\n";
  const std::size_t contentsAt = pdf.size() + update.size();
  update += std::to_string(contents) + " 0 obj\n" + Stream(Content(count + 1)) + "\nendobj\n";
  const std::size_t pagesAt = pdf.size() + update.size();
  update += std::to_string(pagesId) + " 0 obj\n<< /Type /Pages /Kids [" + kids + std::to_string(page) +
            " 0 R] /Count " + std::to_string(count + 1) + " >>\nendobj\n";
  const std::size_t xref = pdf.size() + update.size();
  update += "xref\n" + std::to_string(pagesId) + " 1\n" + Offset(pagesAt) + std::to_string(page) + " 2\n" +
            Offset(pageAt) + Offset(contentsAt);
  update += "trailer\n<< /Size " + std::to_string(size + 2) + " /Root " + std::to_string(root.getObjectID()) +
            " 0 R /Prev " + prev + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  if (update_size != nullptr) *update_size = update.size();
  return pdf + update;
}

namespace {

std::string Big32(uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

// One JBIG2 segment of the embedded organisation, referring to none.
std::string Jbig2Segment(uint32_t number, int type, const std::string& data) {
  return Big32(number) + static_cast<char>(type) + '\0' + '\x01' + Big32(static_cast<uint32_t>(data.size())) + data;
}

}  // namespace

std::string WithScannedPicture(const std::string& pdf, const std::string& filter) {
  // Data qpdf has no decoder for: the check must decode it as the picture
  // layer does. A blank page in Group 4 is a vertical code a row, then the
  // end-of-block codes; in JBIG2 the same data is the MMR generic region
  // of a page of that size.
  const std::string blankFax = std::string(12, '\xff') + std::string("\xf0\x01\x00\x10", 4);
  const std::string size = Big32(200) + Big32(100);
  const std::string jbig2 = Jbig2Segment(1, 48, size + Big32(0) + Big32(0) + std::string(3, '\0')) +
                            Jbig2Segment(2, 38, size + Big32(0) + Big32(0) + '\0' + '\x01' + blankFax);
  const std::string data = filter == "/CCITTFaxDecode" ? blankFax : jbig2;
  return WithPicture(pdf, data,
                     "<< /Type /XObject /Subtype /Image /Width 200 /Height 100 /BitsPerComponent 1 "
                     "/ColorSpace /DeviceGray /Filter " +
                         filter + " /DecodeParms << /K -1 /Columns 200 /Rows 100 >> >>");
}

std::string Edited(const std::string& pdf, const std::function<void(QPDF&)>& edit) {
  QPDF in;
  in.processMemoryFile("form", pdf.data(), pdf.size());
  edit(in);
  return WriteOut(in, [](QPDFWriter& w) {
    w.setDecodeLevel(qpdf_dl_none);
    w.setCompressStreams(false);
  });
}

std::string WithPicture(const std::string& pdf, const std::string& data, const std::string& dict) {
  return Edited(pdf, [&](QPDF& in) {
    QPDFObjectHandle picture = QPDFObjectHandle::newStream(&in, data);
    picture.replaceDict(QPDFObjectHandle::parse(dict));
    QPDFObjectHandle page = in.getAllPages().front();
    page.getKey("/Resources").replaceKey("/XObject", QPDFObjectHandle::parse("<< >>"));
    page.getKey("/Resources").getKey("/XObject").replaceKey("/Im1", picture);
    page.addPageContents(QPDFObjectHandle::newStream(&in, std::string("q 200 0 0 100 72 600 cm /Im1 Do Q")), false);
  });
}

namespace {

// Raw deflate of data, flushed whole: it needs nothing before it, so what
// follows it may be any other such block.
std::string FlushedBlock(const std::string& data) {
  std::vector<unsigned char> out(compressBound(static_cast<uLong>(data.size())) + 64);
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  z.next_in = reinterpret_cast<unsigned char*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FULL_FLUSH);
  const std::string block(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
  deflateEnd(&z);
  return block;
}

// zlib data of text followed by `mebibytes` MiB of zeros, made without
// writing them: one block of a MiB, repeated.
std::string TextThenZeros(const std::string& text, uint64_t mebibytes) {
  const std::string block = FlushedBlock(std::string(std::size_t{1} << 20, '\0'));
  std::string data = "\x78\xda";
  if (!text.empty()) data += FlushedBlock(text);
  for (uint64_t i = 0; i < mebibytes; ++i) data += block;
  data += std::string("\x03\x00", 2);  // the last, empty block
  // Adler-32 of n zeros: 1, and n to the second sum.
  const uint64_t zeros = mebibytes << 20;
  const uLong adler = adler32_combine64(adler32(1, reinterpret_cast<const Bytef*>(text.data()),
                                                static_cast<uInt>(text.size())),
                                        ((zeros % 65521) << 16) | 1, static_cast<z_off64_t>(zeros));
  for (const int shift : {24, 16, 8, 0}) data += static_cast<char>((adler >> shift) & 0xff);
  return data;
}

}  // namespace

std::string ZeroBomb(uint64_t mebibytes) { return TextThenZeros("", mebibytes); }

std::string ObjectStreamBomb(uint64_t mebibytes) {
  // Objects 1 to 3 (catalog, page tree, page) in object stream 5.
  const std::string held[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 ") + kFont +
          " >> >> /Contents 4 0 R >>",
  };
  std::string header;
  std::string objects;
  for (int i = 0; i < 3; ++i) {
    header += std::to_string(i + 1) + " " + std::to_string(objects.size()) + " ";
    objects += held[i] + "\n";
  }
  const std::string packed = TextThenZeros(header + objects, mebibytes);
  std::string pdf = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  offsets.push_back(pdf.size());
  pdf += "4 0 obj\n" + Stream(Content(1)) + "\nendobj\n";
  offsets.push_back(pdf.size());
  pdf += "5 0 obj\n<< /Type /ObjStm /N 3 /First " + std::to_string(header.size()) +
         " /Filter /FlateDecode /Length " + std::to_string(packed.size()) + " >>\nstream\n" + packed +
         "\nendstream\nendobj\n";
  offsets.push_back(pdf.size());
  // A cross-reference stream of entries of 1 + 4 + 2 bytes.
  const auto entry = [](int type, std::size_t field, int second) {
    std::string bytes(1, static_cast<char>(type));
    for (const int shift : {24, 16, 8, 0}) bytes += static_cast<char>((field >> shift) & 0xff);
    return bytes + static_cast<char>((second >> 8) & 0xff) + static_cast<char>(second & 0xff);
  };
  std::string table = entry(0, 0, 65535);
  for (int i = 0; i < 3; ++i) table += entry(2, 5, i);
  for (const std::size_t at : offsets) table += entry(1, at, 0);
  pdf += "6 0 obj\n<< /Type /XRef /Size 7 /W [1 4 2] /Root 1 0 R /Length " + std::to_string(table.size()) +
         " >>\nstream\n" + table + "\nendstream\nendobj\nstartxref\n" + std::to_string(offsets.back()) +
         "\n%%EOF\n";
  return pdf;
}

std::string ZeroPages(int pages, int names, uint64_t mebibytes, bool shared) {
  return Edited(HandWritten(pages), [&](QPDF& in) {
    const std::string data = ZeroBomb(mebibytes);
    QPDFObjectHandle stream;
    for (QPDFObjectHandle page : in.getAllPages()) {
      if (!shared || !stream.isInitialized()) {
        stream = QPDFObjectHandle::newStream(&in, data);
        stream.replaceDict(QPDFObjectHandle::parse("<< /Filter /FlateDecode >>"));
      }
      std::vector<QPDFObjectHandle> contents(static_cast<std::size_t>(names), stream);
      page.replaceKey("/Contents", QPDFObjectHandle::newArray(contents));
    }
  });
}

std::string JpegPicture(const std::string& jpeg, const std::string& filter) {
  return WithPicture(HandWritten(1), jpeg,
                     "<< /Type /XObject /Subtype /Image /Width 40 /Height 30 /BitsPerComponent 8 "
                     "/ColorSpace /DeviceRGB /Filter " +
                         filter + " >>");
}

std::string GreyJpeg(int width, int height) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width), 200);
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.next_scanline < cinfo.image_height) jpeg_write_scanlines(&cinfo, rows, 1);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string jpeg(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return jpeg;
}

std::string ProgressiveHeader(const std::string& jpeg, int width, int height) {
  std::string bytes = jpeg;
  const std::size_t sof = bytes.find("\xff\xc0");
  if (sof == std::string::npos) throw std::runtime_error("no baseline frame header");
  bytes[sof + 1] = '\xc2';
  bytes[sof + 5] = static_cast<char>(height >> 8);
  bytes[sof + 6] = static_cast<char>(height & 0xff);
  bytes[sof + 7] = static_cast<char>(width >> 8);
  bytes[sof + 8] = static_cast<char>(width & 0xff);
  return bytes;
}

std::string WithXrefRebuilt(const std::string& pdf) {
  const std::size_t xref = pdf.rfind("\nxref\n") + 1;
  const std::size_t trailer = pdf.find("trailer", xref);
  const std::size_t startxref = pdf.find("startxref", trailer);
  const std::string body = pdf.substr(0, xref);
  std::vector<std::size_t> offsets;
  const std::regex header("\n(\\d+) 0 obj");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), header); it != std::sregex_iterator(); ++it) {
    const std::size_t id = std::stoul((*it)[1]);
    if (offsets.size() < id) offsets.resize(id);
    offsets[id - 1] = static_cast<std::size_t>(it->position()) + 1;
  }
  std::string out = body + "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t at : offsets) out += Offset(at);
  return out + pdf.substr(trailer, startxref - trailer) + "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

std::size_t Find(const std::string& pdf, const std::string& what, int n) {
  std::size_t at = pdf.find(what);
  for (int i = 0; i < n && at != std::string::npos; ++i) at = pdf.find(what, at + 1);
  return at;
}

std::string BareLineFeedEntries(const std::string& pdf) {
  const std::size_t xref = pdf.rfind("\nxref\n");
  const std::size_t trailer = pdf.find("trailer", xref);
  std::string entries = pdf.substr(xref, trailer - xref);
  for (std::size_t at = 0; (at = entries.find(" \n", at)) != std::string::npos;) entries.erase(at, 1);
  const std::string shorter = pdf.substr(0, xref) + entries + pdf.substr(trailer);
  return shorter;
}

std::string SignedWithBareLineFeeds() {
  const std::string hand = HandWritten(3);
  const std::size_t xref = hand.rfind("\nxref\n") + 1;
  std::string body = hand.substr(0, xref);
  const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
  body.replace(body.find(catalog), catalog.size(),
               "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [11 0 R] /SigFlags 3 >> >>");
  body += "10 0 obj\n<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 "
          "AAAAAAAAAA BBBBBBBBBB CCCCCCCCCC] /Contents <" +
          std::string(512, '0') + "> >>\nendobj\n11 0 obj\n<< /FT /Sig /T (Signature1) /V 10 0 R >>\nendobj\n";
  std::string tail = hand.substr(xref);
  tail.replace(tail.find("/Size 10"), 8, "/Size 12");
  const auto ten = [](std::size_t n) {
    const std::string digits = std::to_string(n);
    return std::string(10 - digits.size(), '0') + digits;
  };
  std::string pdf = BareLineFeedEntries(WithXrefRebuilt(body + tail));
  const std::size_t contents = pdf.find("/Contents <", pdf.find("/Type /Sig")) + 10;
  const std::size_t contentsEnd = pdf.find('>', contents) + 1;
  pdf.replace(pdf.find("AAAAAAAAAA"), 10, ten(contents));
  pdf.replace(pdf.find("BBBBBBBBBB"), 10, ten(contentsEnd));
  pdf.replace(pdf.find("CCCCCCCCCC"), 10, ten(pdf.size() - contentsEnd));
  return pdf;
}

}  // namespace pdftest
