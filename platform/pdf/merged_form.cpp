#include "platform/pdf/merged_form.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <exception>
#include <new>

namespace pdf::detail {

namespace {

bool HasFields(QPDF& pdf) {
  QPDFObjectHandle form = pdf.getRoot().getKey("/AcroForm");
  if (!form.isDictionary()) return false;
  QPDFObjectHandle fields = form.getKey("/Fields");
  return fields.isArray() && fields.getArrayNItems() > 0;
}

}  // namespace

MergedForm::MergedForm(QPDF& out) : out_(out) {}

MergedForm::~MergedForm() = default;

void MergedForm::Carry(QPDF& source, const std::vector<QPDFObjectHandle>& pages,
                       const std::vector<QPDFObjectHandle>& copies) {
  if (!HasFields(source)) return;
  if (!form_) form_ = std::make_unique<QPDFAcroFormDocumentHelper>(out_);
  QPDFAcroFormDocumentHelper from(source);
  for (std::size_t i = 0; i < pages.size() && i < copies.size(); ++i) {
    try {
      form_->fixCopiedAnnotations(copies[i], pages[i], from);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      // A form qpdf cannot carry stays as the page draws it: widgets, no fields.
    }
  }
  // Fields a reader must draw itself stay so.
  if (from.getNeedAppearances() && form_->hasAcroForm()) form_->setNeedAppearances(true);
}

}  // namespace pdf::detail
