#include "platform/pdf/plain_rewrite.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pdf/strict_reading.h"

namespace pdf {

namespace {

// Every page straight under the root page node: the nodes between go, and
// what a page inherited from them it now holds itself.
void FlattenPageTree(QPDF& pdf) {
  pdf.pushInheritedAttributesToPage();
  const std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
  QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
  for (QPDFObjectHandle page : pages) page.replaceKey("/Parent", root);
  root.replaceKey("/Kids", QPDFObjectHandle::newArray(pages));
  root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(pages.size())));
  root.removeKey("/Parent");
  pdf.updateAllPagesCache();
}

void ReadFlat(QPDF& pdf, std::span<const uint8_t> bytes) {
  ReadStrictlyAndQuietly(pdf);
  pdf.processMemoryFile("downloaded file", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  FlattenPageTree(pdf);
}

void WritePlainly(QPDFWriter& writer) {
  writer.setObjectStreamMode(qpdf_o_disable);
  writer.setLinearization(false);
  writer.setCompressStreams(false);
  writer.setDecodeLevel(qpdf_dl_none);
  writer.write();
}

}  // namespace

void WritePlainPdf(std::span<const uint8_t> bytes, int fd) {
  QPDF pdf;
  ReadFlat(pdf, bytes);

  const int own = ::dup(fd);
  std::FILE* out = own < 0 ? nullptr : ::fdopen(own, "wb");
  if (out == nullptr) {
    const int err = errno;
    if (own >= 0) ::close(own);
    throw std::runtime_error(std::string("cannot write the rewrite: ") + std::strerror(err));
  }
  QPDFWriter writer(pdf);
  writer.setOutputFile("rewritten file", out, true);
  WritePlainly(writer);
}

void WithPlainPdf(std::span<const uint8_t> bytes, const std::function<void(std::span<const uint8_t>)>& use) {
  QPDF pdf;
  ReadFlat(pdf, bytes);
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  WritePlainly(writer);
  const std::unique_ptr<Buffer> out(writer.getBuffer());
  use({out->getBuffer(), out->getSize()});
}

}  // namespace pdf
