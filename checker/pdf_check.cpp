#include "checker/pdf_check.h"

#include <exception>

#include "checker/check_protocol.h"
#include "checker/replacing_file.h"
#include "checker/report.h"
#include "platform/com/error.h"
#include "platform/pdf/plain_rewrite.h"
#include "platform/pdf/toolkit.h"
#include "platform/pdf/whole_file.h"

namespace brivo::check {

namespace {

// Why the toolkit does not load the file with its pages; empty when it does.
std::string ToolkitRefusal(const std::string& file) {
  try {
    pdf::PdfToolkit kit;
    kit.LoadFromFile(file);
    if (kit.PageCount() > 0) return {};
    return "the toolkit reads no pages";
  } catch (const com::ComError& e) {
    return e.Description();
  }
}

// The plain rewrite in the file's place when the toolkit loads it.
bool KeepPlainRewrite(const std::string& file, const std::vector<uint8_t>& bytes) {
  try {
    ReplacingFile rewrite(file);
    pdf::WritePlainPdf(bytes, rewrite.Fd());
    if (const std::string refusal = ToolkitRefusal(rewrite.Path()); !refusal.empty()) {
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
  const std::string refusal = ToolkitRefusal(file);
  if (refusal.empty()) return true;
  Say(kToolkit, refusal);
  return KeepPlainRewrite(file, bytes);
}

}  // namespace brivo::check
