#pragma once
// modClipFileCopy: file lists with their preferred drop effect, and plain
// text, put on the desktop's clipboard, and file lists taken from it. The
// results report every failure; nothing is raised.

#include <cstdint>
#include <string>
#include <vector>

namespace korm::modClipFileCopy {

// True when the file list was put; lngEffect 0 puts no drop effect.
bool ClipCopyFiles(const std::vector<std::string>& Files, int32_t lngEffect);
// True when the text was put; an empty text empties the clipboard and gives False.
bool ClipboardSetText(const std::string& strVal);
// The number of files of the clipboard's file list, Files replaced by them
// and dropEffect set when the clipboard names one; 0 and both left as they
// were when the clipboard holds no file list or cannot be read.
int32_t ClipPasteFiles(std::vector<std::string>& Files, int32_t& dropEffect);

}  // namespace korm::modClipFileCopy
