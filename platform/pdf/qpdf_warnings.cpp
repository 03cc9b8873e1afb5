#include "platform/pdf/qpdf_warnings.h"

#include <qpdf/Constants.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include <string>

namespace pdf {

namespace {

// The reader reads every object where the cross-reference says.
bool Harmless(const QPDFExc& warning) {
  if (warning.getErrorCode() != qpdf_e_damaged_pdf) return false;
  const std::string& text = warning.getMessageDetail();
  return text == "stream keyword followed by carriage return only" ||
         text == "stream keyword followed by extraneous whitespace" ||
         text == "extraneous whitespace seen before xref" || text.starts_with("dictionary has duplicated key ") ||
         (text.starts_with("reported number of objects (") &&
          text.find(") is not one plus the highest object number (") != std::string::npos);
}

}  // namespace

std::optional<QPDFExc> FirstDamage(QPDF& pdf) {
  for (QPDFExc& warning : pdf.getWarnings()) {
    if (!Harmless(warning)) return std::move(warning);
  }
  return std::nullopt;
}

}  // namespace pdf
