#include "platform/pdf/plain_rewrite.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

}  // namespace

void WritePlainPdf(std::span<const uint8_t> bytes, int fd) {
  QPDF pdf;
  ReadStrictlyAndQuietly(pdf);
  pdf.processMemoryFile("downloaded file", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  FlattenPageTree(pdf);

  const int own = ::dup(fd);
  std::FILE* out = own < 0 ? nullptr : ::fdopen(own, "wb");
  if (out == nullptr) {
    const int err = errno;
    if (own >= 0) ::close(own);
    throw std::runtime_error(std::string("cannot write the rewrite: ") + std::strerror(err));
  }
  QPDFWriter writer(pdf);
  writer.setOutputFile("rewritten file", out, true);
  writer.setObjectStreamMode(qpdf_o_disable);
  writer.setLinearization(false);
  writer.setCompressStreams(false);
  writer.setDecodeLevel(qpdf_dl_none);
  writer.write();
}

}  // namespace pdf
