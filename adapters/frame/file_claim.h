#pragma once
// The one rule by which a file status claims a file: "1" only for a file on
// disk that is not empty and opens as what it is (a PDF loads, a picture
// decodes). The work-item epilogue runs the claim step on every file item,
// and the page loop checks each page file it keeps the same way.

#include <cstdint>
#include <string>

#include "adapters/frame/work_item.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters {

// What a file must open as.
enum class FileKind {
  kAny,    // not empty; a PDF or picture by its content must also open, and a
           // file named as one (".pdf", ".tif", ...) must be one
  kPdf,    // a whole PDF the toolkit loads, with at least one page
  kImage,  // a picture the decoders read to its end
};

// Whether the file is there, not empty and opens as kind.
bool FileOpens(const std::string& file, FileKind kind = FileKind::kAny);

// Whether a file found on disk may stand for a download: it passes the
// same check (FileOpens). One that does not is logged with the checker's
// reason and is fetched again. The thread's cache rule takes this.
bool CachedFileOpens(const std::string& file);

// The status text of a column of the current case, and its setter.
std::string FileStatus(const CaseInfo& c, FileColumn column);
void SetFileStatus(CaseInfo& c, FileColumn column, std::string value);

// The case file a column names (the saved page, the picture, the document,
// the front page) and what it must open as.
std::string ColumnFile(FileColumn column);
FileKind ColumnKind(FileColumn column);

// The claim step: a column that says "1" for a file that is not there or
// does not open is taken back: the file goes, the bit is undone and the
// text of the damaged file goes under the bit, so the epilogue records
// "3". True when the claim stands (or there is none).
bool ClaimStep(int32_t lngCurWork, FileColumn column);

// A member's own claim of a file it made: "1" and the bit done when the
// file opens, else the item stays undone with the damaged-file text.
bool ClaimFile(int32_t lngCurWork, FileColumn column);

}  // namespace brivo::adapters
