#include "adapters/frame/file_claim.h"

#include <sys/stat.h>

#include <cctype>
#include <exception>
#include <filesystem>

#include "adapters/frame/case_objects.h"
#include "adapters/frame/file_check_process.h"
#include "adapters/frame/file_verdict.h"
#include "adapters/frame/found_pages.h"
#include "engine/adapter_runtime.h"
#include "engine/runtime/file_write_failure.h"
#include "platform/fd/held_files.h"

namespace brivo::adapters {
namespace mc = modCommon;

FileVerdict CheckFile(const std::string& file, FileKind kind) {
  // Only a regular file at its own name is the case's: a link found
  // there claims nothing, whatever it leads to, and is fetched anew. What
  // else stands there (a FIFO, a folder) the checker refuses, naming it.
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return {};
  if (S_ISLNK(st.st_mode)) {
    LogNotClaimed(file, "the path is a link");
    return {};
  }
  // Read, decoded and loaded in a process of its own: no file can crash,
  // exhaust or stall the host.
  FileVerdict verdict = CheckInChecker(file, kind);
  // One with no verdict stays as it is: no step writes over it until a
  // check judges it.
  if (verdict.Unjudged()) {
    plat::HoldFile(file, verdict.cause);
  } else {
    plat::ReleaseFile(file);
  }
  return verdict;
}

bool FileOpens(const std::string& file, FileKind kind) { return CheckFile(file, kind).Opens(); }

namespace {

std::string LowerExtension(const std::string& file) {
  std::string ext = std::filesystem::path(file).extension().string();
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return ext;
}

// The name alone, as the download settings give it.
std::string ColumnFileName(FileColumn column) {
  const DownloadSettings& settings = ThreadAdapterState().g_DownloadSettings;
  switch (column) {
    case FileColumn::kHtml:
      return settings.g_strHtmlFile;
    case FileColumn::kPicture:
      return settings.g_strAbstractPicFile;
    case FileColumn::kDocument:
      return settings.g_strDocFile;
    case FileColumn::kFrontPage:
      return settings.g_strDocFrontPageFile;
    case FileColumn::kNone:
      break;
  }
  return {};
}

}  // namespace

FileKind DownloadKind(const std::string& file) {
  const std::string name = std::filesystem::path(file).filename().string();
  if (!name.empty()) {
    for (const FileColumn column : {FileColumn::kPicture, FileColumn::kDocument, FileColumn::kFrontPage}) {
      if (name == ColumnFileName(column)) return ColumnKind(column);
    }
    if (name == ThreadAdapterState().g_DownloadSettings.g_strThumbnailFile) return FileKind::kImage;
  }
  // A page is merged by its name: a ".pdf" is loaded as a PDF, the rest drawn as pictures.
  const std::string ext = LowerExtension(file);
  if (ext == ".pdf") return FileKind::kPdf;
  for (const char* picture : {".tif", ".tiff", ".jpg", ".jpeg", ".gif", ".png"}) {
    if (ext == picture) return FileKind::kImage;
  }
  return FileKind::kAny;
}

bool CachedFileOpens(const std::string& file) {
  if (PassedWithItsFolder(file)) return true;
  const FileVerdict verdict = CheckFile(file, DownloadKind(file));
  if (verdict.Opens()) return true;
  const std::string& id = ThreadAdapterState().g_strQueryOrIPID;
  if (verdict.Unjudged()) {
    runtime::Log(runtime::NowText() + ":" + file + " found on disk could not be checked (" + verdict.cause +
                 "): it is kept, not claimed;ID:" + id);
    return false;
  }
  // The checker has logged its reason just before; an empty file it refuses without one.
  try {
    const korm::clsFileSystem fs;
    if (fs.FileExists(file)) {
      const auto entry = fs.GetFile(file);
      const std::string empty = entry && entry->SIZE() == 0 ? " (it is empty)" : "";
      runtime::Log(runtime::NowText() + ":" + file + " found on disk does not pass the check" + empty +
                   ": it is fetched again;ID:" + id);
    }
  } catch (const std::exception&) {
    // Not logged; the file still does not count.
  }
  return false;
}

namespace {

// Wherever the frame is loaded, the engine's cache rule takes its check.
[[maybe_unused]] const bool kCachedFileCheckSet = (SetCachedFileCheck(CachedFileOpens), true);

}  // namespace

std::string ColumnFile(FileColumn column) {
  if (column == FileColumn::kNone) return {};
  return ThreadFiles().BuildPath(DownloadFolder(), ColumnFileName(column));
}

FileKind ColumnKind(FileColumn column) {
  switch (column) {
    case FileColumn::kPicture:
      return FileKind::kImage;
    case FileColumn::kDocument:
    case FileColumn::kFrontPage:
      return FileKind::kPdf;
    default:
      return FileKind::kAny;
  }
}

std::string FileStatus(const CaseInfo& c, FileColumn column) {
  switch (column) {
    case FileColumn::kHtml:
      return c.HtmlStatusID();
    case FileColumn::kPicture:
      return c.APicStatusID();
    case FileColumn::kDocument:
      return c.DocStatusID();
    case FileColumn::kFrontPage:
      return c.DocFStatusID();
    case FileColumn::kNone:
      break;
  }
  return {};
}

void SetFileStatus(CaseInfo& c, FileColumn column, std::string value) {
  switch (column) {
    case FileColumn::kHtml:
      c.SetHtmlStatusID(std::move(value));
      break;
    case FileColumn::kPicture:
      c.SetAPicStatusID(std::move(value));
      break;
    case FileColumn::kDocument:
      c.SetDocStatusID(std::move(value));
      break;
    case FileColumn::kFrontPage:
      c.SetDocFStatusID(std::move(value));
      break;
    case FileColumn::kNone:
      break;
  }
}

namespace {

int32_t ColumnBit(int32_t lngCurWork, FileColumn column) {
  return column == FileColumn::kHtml ? static_cast<int32_t>(wtSaveHtmlPage) : lngCurWork;
}

// The file is taken back: it goes, the bit is undone, the text says why.
void Refuse(int32_t bit, const std::string& file) {
  AdapterState& s = ThreadAdapterState();
  try {
    korm::clsFileSystem fs;
    if (!file.empty() && fs.FileExists(file)) fs.DeleteFile(file, true);
  } catch (const std::exception&) {
    // A file that cannot go still does not count.
  }
  s.g_ret &= ~bit;
  mc::AddErrInfo(bit, "The file is missing or damaged:" + file);
}

// A file its check could not judge is neither claimed nor removed: the
// bit is undone and the text names what stopped the check.
void LeaveUnjudged(int32_t bit, const std::string& file, const std::string& cause) {
  ThreadAdapterState().g_ret &= ~bit;
  mc::AddErrInfo(bit, mc::UnjudgedText(file, cause));
}

// The claim's verdict acted on: a file with none is left where it is.
bool Claimed(int32_t bit, const std::string& file, const FileVerdict& verdict) {
  if (verdict.Opens()) return true;
  if (verdict.Unjudged()) {
    LeaveUnjudged(bit, file, verdict.cause);
  } else {
    Refuse(bit, file);
  }
  return false;
}

}  // namespace

bool ClaimStep(int32_t lngCurWork, FileColumn column) {
  if (column == FileColumn::kNone) return true;
  CaseInfo& c = ThreadCase();
  if (FileStatus(c, column) != "1") return true;
  std::string file;
  try {
    file = ColumnFile(column);
  } catch (const std::exception&) {
    // A file that cannot be named cannot be shown to be there.
  }
  const FileVerdict verdict = file.empty() ? FileVerdict{} : CheckFile(file, ColumnKind(column));
  if (verdict.Opens()) return true;
  SetFileStatus(c, column, "");
  return Claimed(ColumnBit(lngCurWork, column), file, verdict);
}

bool ClaimFile(int32_t lngCurWork, FileColumn column) {
  const std::string file = ColumnFile(column);
  if (!Claimed(ColumnBit(lngCurWork, column), file, CheckFile(file, ColumnKind(column)))) return false;
  SetFileStatus(ThreadCase(), column, "1");
  mc::SetWorkDone(ColumnBit(lngCurWork, column));
  return true;
}

}  // namespace brivo::adapters
