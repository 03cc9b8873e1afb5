#include "adapters/frame/work_item.h"

#include <exception>
#include <new>
#include <string>

#include "adapters/frame/answer_document.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/file_claim.h"
#include "engine/adapter_runtime.h"
#include "engine/runtime/case_cause.h"
#include "engine/runtime/file_write_failure.h"
#include "engine/runtime/response_status.h"
#include "platform/apartment/errors.h"
#include "platform/fd/held_files.h"
#include "platform/http/errors.h"
#include "platform/http/transfer_control.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

void Trapped(const com::ComError& e, int32_t lngCurWork, std::string_view member, std::string_view className) {
  try {
    mc::AddErrInfo(lngCurWork, mc::TransportText(http::WinHttpCodeOf(e.Number()), runtime::CaseCause(e)));
    runtime::Log(runtime::ErrText(e, member, className));
  } catch (const std::exception&) {
    // Nothing of a trapped error leaves the member, not even its record.
  }
}

}  // namespace

FileColumn ColumnOf(int32_t memberBit, int32_t lngCurWork) {
  switch (memberBit) {
    case wtDownBasicInf:
      return FileColumn::kHtml;
    case wtDownAbstractPic:
      return FileColumn::kPicture;
    case wtDownDoc:
      return lngCurWork == wtDownDoc ? FileColumn::kDocument : FileColumn::kNone;
    case wtDownDocFrontPage:
      return FileColumn::kFrontPage;
    default:
      return FileColumn::kNone;
  }
}

namespace {

// Why the file of a file item is held unjudged; empty when it is not (or
// the item has nothing left to make).
std::string HeldFileOf(int32_t lngCurWork, FileColumn column, std::string& file) {
  if (column == FileColumn::kNone || column == FileColumn::kHtml || mc::IsWorkDone(lngCurWork)) return {};
  try {
    file = ColumnFile(column);
  } catch (const std::exception&) {
    // A case with no folder has no file to hold; the member says what it lacks.
    return {};
  }
  return file.empty() ? std::string() : plat::WhyHeld(file);
}

}  // namespace

namespace {

// What an item showed of itself when it began: an item the stopping run
// interrupted goes back to it, since it did not fail.
struct ItemBefore {
  bool known = false;
  std::string errInfo;
  std::string status;
};

ItemBefore TakeItemBefore(FileColumn column) {
  try {
    const CaseInfo& c = ThreadCase();
    return {true, c.ErrInfo(), FileStatus(c, column)};
  } catch (const std::exception&) {
    return {};
  }
}

// A transfer cancelled because the run is stopping (a signal) leaves the
// item undone as it was: no failure text, its file state as before, so the
// case is paused and the next run fetches it.
void KeepInterruptedItem(const ItemBefore& before, int32_t lngCurWork, FileColumn column) {
  const int32_t bit = column == FileColumn::kHtml ? static_cast<int32_t>(wtSaveHtmlPage) : lngCurWork;
  if (!before.known || !http::TransfersCancelled() || mc::IsWorkDone(bit)) return;
  CaseInfo& c = ThreadCase();
  c.SetErrInfo(before.errInfo);
  SetFileStatus(c, column, before.status);
}

}  // namespace

bool RunWorkItem(std::string_view className, std::string_view member, int32_t lngCurWork, FileColumn column,
                 const std::function<void(bool&)>& body) {
  bool result = true;
  const ItemBefore before = TakeItemBefore(column);
  try {
    // A file its check could not judge stays as it is: the member would
    // only fetch what it may not write, so the item ends saying why.
    std::string file;
    if (const std::string why = HeldFileOf(lngCurWork, column, file); !why.empty()) {
      mc::AddErrInfo(lngCurWork, mc::UnjudgedText(file, why));
    } else {
      body(result);
    }
  } catch (const com::ComError& e) {
    Trapped(e, lngCurWork, member, className);
  } catch (const std::bad_alloc&) {
    // Named as what it is, in the run's words.
    Trapped(apt::ToComError(std::current_exception()), lngCurWork, member, className);
  } catch (const std::exception& e) {
    Trapped(com::ComError(com::kObjectErrorBase, std::string(className), e.what()), lngCurWork, member, className);
  }
  try {
    FileStatusEpilogue(lngCurWork, column);
    KeepInterruptedItem(before, lngCurWork, column);
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, member, className));
  }
  return result;
}

void FileStatusEpilogue(int32_t lngCurWork, FileColumn column) {
  if (column == FileColumn::kNone) return;
  ClaimStep(lngCurWork, column);
  const int32_t bit = column == FileColumn::kHtml ? static_cast<int32_t>(wtSaveHtmlPage) : lngCurWork;
  if (mc::IsWorkDone(bit)) return;
  CaseInfo& c = ThreadCase();
  if (FileStatus(c, column) == "3") return;
  SetFileStatus(c, column, "3");
  if (column != FileColumn::kHtml) mc::AddErrInfo(bit, ThreadAdapterState().Err_Download);
}

void ParsingFormat(int32_t lngCurWork, std::string_view member, std::string_view className, bool withId) {
  AdapterState& s = ThreadAdapterState();
  mc::AddErrInfo(lngCurWork, s.Err_ParsingFormat);
  std::string text = ThreadCase().ErrInfo();
  if (withId) text += "ID:" + ThreadCase().ID();
  if (s.g_Common) runtime::Log(s.g_Common->GetErrString1(text, member, className));
}

void FetchFailed(int32_t lngCurWork, std::string_view mark) {
  FetchFailedAs(lngCurWork, ThreadAdapterState().Err_GetPageDataSend, mark);
}

void FetchFailedAs(int32_t lngCurWork, const std::string& errText, std::string_view mark) {
  mc::AddErrInfo(lngCurWork, errText + std::string(mark) + mc::LastResponseStatus());
}

bool ReportPageProgress(int32_t lngCurWork, int32_t page, int32_t pages) {
  const AdapterState& s = ThreadAdapterState();
  return mc::ReportIPStausChanged(
      0, s.g_strQueryOrIPID, wtReportStatus,
      mc::GetWorkName(lngCurWork) + ":" + std::to_string(page) + "/" + std::to_string(pages));
}

bool FinishBasicInf(int32_t lngCurWork) {
  if (!PageNamesTheCase()) return false;
  mc::SetWorkDone(lngCurWork);
  return mc::SaveHtmlPage("");
}

void NotAvailable(int32_t lngCurWork, std::string_view member, std::string_view className) {
  const std::string text = std::string(member) + " of " + std::string(className) + " is not available yet";
  mc::AddErrInfo(lngCurWork, text);
  runtime::Log(runtime::NowText() + ":" + text + ";ID:" + ThreadAdapterState().g_strQueryOrIPID);
}

void LogDebugLine(const std::string& text) {
  if (runtime::CanLogDebug()) runtime::Log(runtime::NowText() + text);
}

}  // namespace brivo::adapters
