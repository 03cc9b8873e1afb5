#pragma once
// How a case is told of a file it keeps that could not be written: one
// line naming the file and the system's cause, the same for a downloaded
// file, a merged document, a front page or a picture. A file system that
// takes no write (a full disk, a read-only mount) is noted for the run too,
// which then starts no further case.

#include <cstdint>
#include <string>

namespace brivo::modCommon {

// The line for file, by cause (an errno; 0 when none is known), in the
// thread's language. A file kept because its check reached no verdict
// (held, platform/fd/held_files.h) is named as that.
std::string FileWriteFailure(const std::string& file, int32_t cause);

// The text of a file whose check reached no verdict, cause telling what
// stopped it ("the check ended: ...").
std::string UnjudgedText(const std::string& file, const std::string& cause);

// Appends that line to the current case's ErrInfo under lngWork.
void AddFileWriteFailure(int32_t lngWork, const std::string& file, int32_t cause);

// The line for a case folder that could not be made, by cause (an errno):
// the folder and why (a file in the way, the system's words).
std::string FolderNotMade(const std::string& folder, int32_t cause);

// Appends that line to the current case's ErrInfo, with the same note for
// the run as a file's write failure.
void AddFolderNotMade(const std::string& folder, int32_t cause);

}  // namespace brivo::modCommon
