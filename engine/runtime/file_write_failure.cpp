/*
 * Turns the errno of a failed file write or folder creation into one line of text and appends it
 * to the current case. Both Add functions build the line first, then pass it to the process-wide
 * fault note if the cause concerns the whole file system, and look for a case last, so the note is
 * made even on a thread without one. Texts come from the thread's adapter state or its language
 * object; where values are filled in, an English text stands by.
 */
#include "engine/runtime/file_write_failure.h"

#include <cerrno>
#include <cstring>

#include "common/common_main.h"
#include "engine/controller/work_bookkeeping.h"
#include "engine/runtime/adapter_state.h"
#include "engine/runtime/file_system_faults.h"
#include "engine/runtime/filled_text.h"
#include "platform/fd/held_files.h"

namespace brivo::modCommon {
namespace {

// A text of the thread's language read when a write fails, which is rare.
std::string LanguageText(const AdapterState& s, const char* key) {
  // Without a language object the result is empty, which makes FilledText use its English text.
  return s.g_Common ? s.g_Common->GetString(com::Variant(key), 1, "") : std::string();
}

}  // namespace

std::string UnjudgedText(const std::string& file, const std::string& cause) {
  return "The file could not be checked (" + cause + "):" + file;
}

std::string FileWriteFailure(const std::string& file, int32_t cause) {
  // Not written over: what stands there is kept unjudged.
  if (cause == EEXIST) {
    // An EEXIST for which WhyHeld gives no reason matches none of the special causes below and
    // ends in the general strerror line.
    if (const std::string why = plat::WhyHeld(file); !why.empty()) return UnjudgedText(file, why);
  }
  const AdapterState& s = ThreadAdapterState();
  if (cause == ENOSPC || cause == EDQUOT) {
    return runtime::FilledText(s.Err_DiskFull,
                               "The disk is full: %s could not be written; free space on its file system, then "
                               "download the case again.",
                               {com::Variant(file)});
  }
  if (cause == EROFS) {
    return runtime::FilledText(s.Err_ReadOnlyFileSystem,
                               "%s could not be written: its file system is mounted read-only.", {com::Variant(file)});
  }
  if (cause == EFBIG) {
    return runtime::FilledText(
        LanguageText(s, "Err_FileTooLarge"),
        "%s could not be written: it would pass the file size limit this run was started under (ulimit -f).",
        {com::Variant(file)});
  }
  if (cause == ENOMEM) {
    return runtime::FilledText(LanguageText(s, "Err_FileOutOfMemory"), "%s could not be made: out of memory.",
                               {com::Variant(file)});
  }
  if (cause != 0) {
    return runtime::FilledText(LanguageText(s, "Err_FileNotWritten"), "%s could not be written: %s.",
                               {com::Variant(file), com::Variant(std::string(std::strerror(cause)))});
  }
  // Reached only with cause 0: the text is returned as it stands, and file is not added to it.
  return s.Err_SaveToFile;
}

namespace {

// Each further case would meet the same file system.
void NoteForTheRun(const std::string& failure, int32_t cause) {
  // Other causes, such as EFBIG or ENOMEM, are not noted and stay a failure of this case alone.
  if (cause == ENOSPC || cause == EDQUOT || cause == EROFS) runtime::NoteFileSystemFault(failure);
}

}  // namespace

void AddFileWriteFailure(int32_t lngWork, const std::string& file, int32_t cause) {
  const std::string failure = FileWriteFailure(file, cause);
  NoteForTheRun(failure, cause);
  if (ThreadAdapterState().g_CaseInfo) AddErrInfo(lngWork, failure);
}

std::string FolderNotMade(const std::string& folder, int32_t cause) {
  const AdapterState& s = ThreadAdapterState();
  const bool inTheWay = cause == EEXIST || cause == ENOTDIR;
  // ENOTDIR means a parent in the path is no folder, so it counts as a file in the way, like
  // EEXIST. Only that branch can come back empty for want of a language text, hence the English
  // words below.
  std::string why = inTheWay ? LanguageText(s, "Err_FolderFileInTheWay") : std::string(std::strerror(cause));
  if (why.empty()) why = "a file of that name is in the way";
  return runtime::FilledText(LanguageText(s, "Err_FolderNotMade"),
                             "The folder %s could not be made: %s; nothing of the case was fetched.",
                             {com::Variant(folder), com::Variant(why)});
}

void AddFolderNotMade(const std::string& folder, int32_t cause) {
  const std::string failure = FolderNotMade(folder, cause);
  NoteForTheRun(failure, cause);
  AdapterState& s = ThreadAdapterState();
  // SetErrInfo is given the old text plus the new line, so errors noted earlier for the case are
  // kept.
  if (s.g_CaseInfo) s.g_CaseInfo->SetErrInfo(s.g_CaseInfo->ErrInfo() + failure + "\r\n");
}

}  // namespace brivo::modCommon
