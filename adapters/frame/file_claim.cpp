#include "adapters/frame/file_claim.h"

#include <exception>

#include "adapters/frame/case_objects.h"
#include "adapters/frame/file_check_process.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters {
namespace mc = modCommon;

bool FileOpens(const std::string& file, FileKind kind) {
  try {
    korm::clsFileSystem fs;
    if (!fs.FileExists(file)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // Read, decoded and loaded in a process of its own: no file can crash,
  // exhaust or stall the host.
  return FileOpensInChecker(file, kind);
}

bool CachedFileOpens(const std::string& file) {
  if (FileOpens(file)) return true;
  // The checker has logged its reason just before; an empty file it refuses without one.
  try {
    const korm::clsFileSystem fs;
    if (fs.FileExists(file)) {
      const auto entry = fs.GetFile(file);
      const std::string empty = entry && entry->SIZE() == 0 ? " (it is empty)" : "";
      runtime::Log(runtime::NowText() + ":" + file + " found on disk does not pass the check" + empty +
                   ": it is fetched again;ID:" + ThreadAdapterState().g_strQueryOrIPID);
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
  const DownloadSettings& settings = ThreadAdapterState().g_DownloadSettings;
  switch (column) {
    case FileColumn::kHtml:
      return ThreadFiles().BuildPath(DownloadFolder(), settings.g_strHtmlFile);
    case FileColumn::kPicture:
      return ThreadFiles().BuildPath(DownloadFolder(), settings.g_strAbstractPicFile);
    case FileColumn::kDocument:
      return ThreadFiles().BuildPath(DownloadFolder(), settings.g_strDocFile);
    case FileColumn::kFrontPage:
      return ThreadFiles().BuildPath(DownloadFolder(), settings.g_strDocFrontPageFile);
    case FileColumn::kNone:
      break;
  }
  return {};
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
  if (!file.empty() && FileOpens(file, ColumnKind(column))) return true;
  SetFileStatus(c, column, "");
  Refuse(ColumnBit(lngCurWork, column), file);
  return false;
}

bool ClaimFile(int32_t lngCurWork, FileColumn column) {
  const std::string file = ColumnFile(column);
  if (!FileOpens(file, ColumnKind(column))) {
    Refuse(ColumnBit(lngCurWork, column), file);
    return false;
  }
  SetFileStatus(ThreadCase(), column, "1");
  mc::SetWorkDone(ColumnBit(lngCurWork, column));
  return true;
}

}  // namespace brivo::adapters
