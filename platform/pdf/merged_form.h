#pragma once
// The form of a merged document: the fields whose widgets stand on the
// pages copied from each file, carried into the merged document's
// /AcroForm through qpdf's form helper. A field whose name another file's
// field already took is renamed (qpdf adds a suffix), so no two files'
// fields become one; the files' default resources and appearance come
// along, renamed where they clash.

#include <memory>
#include <vector>

class QPDF;
class QPDFAcroFormDocumentHelper;
class QPDFObjectHandle;

namespace pdf::detail {

class MergedForm {
 public:
  explicit MergedForm(QPDF& out);
  ~MergedForm();
  MergedForm(const MergedForm&) = delete;
  MergedForm& operator=(const MergedForm&) = delete;

  // pages: the pages of source that were copied; copies: their copies in
  // the merged document, in the same order. A file without a form adds
  // nothing.
  void Carry(QPDF& source, const std::vector<QPDFObjectHandle>& pages, const std::vector<QPDFObjectHandle>& copies);

 private:
  QPDF& out_;
  std::unique_ptr<QPDFAcroFormDocumentHelper> form_;  // made for the first file with a form
};

}  // namespace pdf::detail
