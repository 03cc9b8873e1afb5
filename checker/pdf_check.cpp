#include "checker/pdf_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <span>
#include <stdexcept>

#include "checker/check_protocol.h"
#include "checker/report.h"
#include "platform/fd/unique_fd.h"
#include "platform/pdf/file_tail.h"
#include "platform/pdf/pdf_load.h"
#include "platform/pdf/plain_rewrite.h"
#include "platform/pdf/whole_file.h"

namespace brivo::check {

namespace {

// Whether the toolkit loads qpdf's plain rewrite, made in memory only.
bool PlainCopyLoads(const std::string& file, std::span<const uint8_t> bytes) {
  std::string refusal;
  try {
    pdf::WithPlainPdf(bytes, [&](std::span<const uint8_t> copy) { refusal = pdf::LoadRefusal(file, copy); });
  } catch (const std::exception& e) {
    Say(kToolkit, std::string("no plain copy: ") + e.what());
    return false;
  }
  if (!refusal.empty()) {
    Say(kToolkit, "also the plain copy: " + refusal);
    return false;
  }
  Say(kRewritten);
  return true;
}

// The plain rewrite written to a new file at path, kept when the toolkit
// loads it; a file made here and not kept goes.
bool WritePlainCopy(std::span<const uint8_t> bytes, const std::string& path) {
  plat::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) {
    Say(kToolkit, "no plain copy: cannot make " + path + ": " + std::strerror(errno));
    return false;
  }
  std::string refusal;
  try {
    pdf::WritePlainPdf(bytes, fd.get());
    if (::close(fd.release()) != 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    refusal = pdf::LoadRefusal(path);
  } catch (const std::exception& e) {
    refusal = std::string("no plain copy: ") + e.what();
  }
  if (refusal.empty()) return true;
  ::unlink(path.c_str());
  Say(kToolkit, refusal);
  return false;
}

}  // namespace

bool PdfOpens(const std::string& file, const std::vector<uint8_t>& bytes, FileIdentity& identity, int32_t pageBound,
              const std::string& plainCopy) {
  const std::string fault =
      pdf::WholePdfFault(bytes, pdf::BoundsForPages(pageBound), [](const std::string& note) { Say(kNote, note); });
  if (!fault.empty()) {
    // A bomb passes the allowance as a scan too large would, and a long
    // document the page bound: said as a bound, not as damage.
    Say(pdf::PastABound(fault) ? kAllowance : kDamage, fault);
    return false;
  }
  const std::span<const uint8_t> kept = std::span(bytes).first(pdf::KeptLength(bytes));
  if (!plainCopy.empty()) return WritePlainCopy(kept, plainCopy);
  if (const std::string refusal = pdf::LoadRefusal(file, kept); !refusal.empty()) {
    Say(kToolkit, refusal);
    if (!PlainCopyLoads(file, kept)) return false;
  }
  if (kept.size() == bytes.size()) return true;
  const std::string cut = std::to_string(bytes.size() - kept.size()) + " bytes after the last end-of-file marker";
  if (std::string why; !CutTail(file, identity, bytes.size(), kept.size(), &why, &identity)) {
    Say(kUncut, cut + ", where readers do not look for the cross-reference, not cut: " + why);
    return false;
  }
  Say(kCut, cut);
  return true;
}

}  // namespace brivo::check
