#pragma once
// The claim step's check of a file runs in brivo-check, a process of its
// own, under the bounds the settings give: CheckMemoryBound MiB of address
// space (1024 when unset or not a positive number), CheckTimeBound seconds
// of processor and of wall-clock time (60), and the page bound
// DocPageBound. What the checker says goes to the log with the case's ID.
// A check that ends by a signal, passes a bound or does not answer is no
// verdict: its cause is logged ("the check of FILE ended: time"), the file
// is not claimed and not removed; the thread that asked goes on. Each
// adapter thread starts its own checks. A bound above the hard limit the
// host runs under is taken at that limit ("the bound had to shrink"); a
// file larger than its check can take under the memory bound is not
// judged, "too large to check under CheckMemoryBound" naming the bound
// taken; nor is one whose check's status is lost.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/frame/file_claim.h"
#include "adapters/frame/file_verdict.h"
#include "checker/check_protocol.h"
#include "checker/file_identity.h"
#include "platform/process/bounded_child.h"

namespace brivo::adapters {

// The bounds a check runs under now, as the settings give them.
check::Bounds CheckBounds();

// What the log says of a line the checker said about file; empty: nothing.
std::string CheckerLineLogged(const std::string& file, std::string_view line);

// What the log says of how a check ended that gave no verdict; empty for
// one that did. memoryMiB is the CheckMemoryBound asked; said holds what
// the checker said of the bound it took (its other lines may be left out).
std::string CheckEndLogged(const proc::ChildEnd& end, int32_t memoryMiB, const std::vector<std::string>& said);

// The check of the file, which is there, as kind.
FileVerdict CheckInChecker(const std::string& file, FileKind kind);

// Logs, as a check does, that file is not claimed and why, for a path no
// checker was asked about.
void LogNotClaimed(const std::string& file, const std::string& why);

// Files checked together in one checker process, each as its kind, under
// the same bounds: for each file the checker passed, the identity of the
// file it checked (its pass holds while the path still holds that file);
// none for the rest (refused, too large, or left when the process ended
// early): a check of its own judges each of those and says why.
std::vector<std::optional<check::FileIdentity>> OpenTogether(
    const std::vector<std::pair<std::string, FileKind>>& files);

// How many checker processes this thread has started.
std::size_t CheckersStarted();

// The bytes of qpdf's plain copy of a PDF the toolkit refuses for its form
// alone, made by the checker under the same bounds in a folder of the
// request's own, which goes at once; empty when the file is no whole PDF
// or the copy does not load either. The file itself stays as it is: the
// toolkit's loads take this (pdf::PdfToolkit::SetPlainCopy).
std::vector<uint8_t> PlainPdfCopy(const std::string& file);

}  // namespace brivo::adapters
