#pragma once
// The check of a downloaded file, as the claim step asks it: there, not
// empty, and open as what it must be.

#include <cstdint>
#include <string>
#include <string_view>

namespace brivo::check {

enum class FileKind {
  kAny,    // a PDF or picture by its content must open, and a file named as
           // one (".pdf", ".tif", ...) must be one
  kPdf,    // a whole PDF the toolkit loads, with at least one page
  kImage,  // a picture the decoders read to its end
};

// The kind a protocol word names; false for another word.
bool KindNamed(std::string_view word, FileKind& kind);

// Whether the file opens as kind within the downloads' page bound. With
// plainCopy (kind kPdf), whether the toolkit's plain copy of the file was
// written to that new path.
bool FileOpens(const std::string& file, FileKind kind, int32_t pageBound, const std::string& plainCopy = {});

}  // namespace brivo::check
