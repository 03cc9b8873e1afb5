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

// Whether the file is larger than its check can take under an address-space
// bound of memoryMiB: the check holds the file's bytes once, beside the
// program, its stack and the libraries' own working memory.
bool TooLargeToCheck(const std::string& file, int64_t memoryMiB);

// Whether the file opens as kind within the downloads' page bound; a path
// that holds no regular file, or a file another process keeps locked, is
// refused without waiting on it (file_access.h), the cause said. With
// plainCopy (kind kPdf), whether the toolkit's plain copy of the file was
// written to that new path.
bool FileOpens(const std::string& file, FileKind kind, int32_t pageBound, const std::string& plainCopy = {});

}  // namespace brivo::check
