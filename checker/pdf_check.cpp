#include "checker/pdf_check.h"

#include <exception>

#include "checker/check_protocol.h"
#include "checker/replacing_file.h"
#include "checker/report.h"
#include "platform/pdf/pdf_load.h"
#include "platform/pdf/plain_rewrite.h"
#include "platform/pdf/whole_file.h"

namespace brivo::check {

namespace {

// The plain rewrite in the file's place when the toolkit loads it.
bool KeepPlainRewrite(const std::string& file, const std::vector<uint8_t>& bytes) {
  try {
    ReplacingFile rewrite(file);
    pdf::WritePlainPdf(bytes, rewrite.Fd());
    if (const std::string refusal = pdf::LoadRefusal(rewrite.Path()); !refusal.empty()) {
      Say(kToolkit, "also the rewrite: " + refusal);
      return false;
    }
    rewrite.Commit();
  } catch (const std::exception& e) {
    Say(kToolkit, std::string("no rewrite: ") + e.what());
    return false;
  }
  Say(kRewritten);
  return true;
}

}  // namespace

bool PdfOpens(const std::string& file, const std::vector<uint8_t>& bytes, int32_t pageBound) {
  const std::string fault =
      pdf::WholePdfFault(bytes, pdf::BoundsForPages(pageBound), [](const std::string& note) { Say(kNote, note); });
  if (!fault.empty()) {
    Say(kDamage, fault);
    return false;
  }
  const std::string refusal = pdf::LoadRefusal(file, bytes);
  if (refusal.empty()) return true;
  Say(kToolkit, refusal);
  return KeepPlainRewrite(file, bytes);
}

}  // namespace brivo::check
