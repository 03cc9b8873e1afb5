#include "adapters/frame/file_claim.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <string_view>
#include <vector>

#include "adapters/frame/case_objects.h"
#include "adapters/frame/page_loop.h"
#include "engine/adapter_runtime.h"
#include "platform/image/decode.h"
#include "platform/image/file_bytes.h"
#include "platform/image/image_format.h"
#include "platform/pdf/toolkit.h"
#include "platform/pdf/whole_file.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

constexpr std::size_t kHeaderWindow = 1024;

std::string_view View(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool IsPdf(std::string_view text) { return text.substr(0, kHeaderWindow).find("%PDF-") != std::string_view::npos; }

// Whole by qpdf's strict reading within the bounds of one document, and
// loaded by the toolkit that merges it: a file the check refuses never
// reaches the toolkit, which reads it whole into memory.
bool PdfOpens(const std::string& file, const std::vector<uint8_t>& bytes) {
  const std::string& id = ThreadAdapterState().g_strQueryOrIPID;
  const std::string fault =
      pdf::WholePdfFault(bytes, pdf::BoundsForPages(DocPageBound()), [&](const std::string& note) {
        runtime::Log(runtime::NowText() + ":PDF " + file + ": " + note + ";ID:" + id);
      });
  if (!fault.empty()) {
    runtime::Log(runtime::NowText() + ":damaged PDF " + file + ": " + fault + ";ID:" + id);
    return false;
  }
  pdf::PdfToolkit& kit = mc::ThreadPdf(ThreadAdapterState());
  const int document = kit.LoadFromFile(file);
  struct Remove {
    pdf::PdfToolkit& kit;
    int document;
    ~Remove() { kit.RemoveDocument(document); }
  } remove{kit, document};
  return kit.PageCount() > 0;
}

bool NamesPdfOrPicture(const std::string& file) {
  std::string ext = std::filesystem::path(file).extension().string();
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const char* named : {".pdf", ".tif", ".tiff", ".jpg", ".jpeg", ".gif", ".png"})
    if (ext == named) return true;
  return false;
}

// Every page of a TIFF and every frame of a GIF: a file cut after its
// first picture does not open.
bool ImageOpens(const std::vector<uint8_t>& bytes) {
  if (img::SniffFormat(bytes) == img::ImageFormat::Unknown) return false;
  img::ReadWholeImage(bytes, DocPageBound());
  return true;
}

}  // namespace

bool FileOpens(const std::string& file, FileKind kind) {
  try {
    korm::clsFileSystem fs;
    if (!fs.FileExists(file)) return false;
    const std::vector<uint8_t> bytes = img::ReadFileBytes(file, "FileOpens");
    if (bytes.empty()) return false;
    switch (kind) {
      case FileKind::kPdf:
        return PdfOpens(file, bytes);
      case FileKind::kImage:
        return ImageOpens(bytes);
      case FileKind::kAny:
        // By content, and a PDF or picture name must hold one of them. Other
        // files (a ZIP holding a PDF) are PDFs only when they begin as one.
        if (View(bytes).starts_with("%PDF-") || (IsPdf(View(bytes)) && NamesPdfOrPicture(file)))
          return PdfOpens(file, bytes);
        if (img::SniffFormat(bytes) != img::ImageFormat::Unknown) return ImageOpens(bytes);
        return !NamesPdfOrPicture(file);
    }
  } catch (const std::exception&) {
    // A file the toolkit or a decoder cannot read does not open.
  }
  return false;
}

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
