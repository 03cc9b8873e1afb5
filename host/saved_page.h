#pragma once
// A saved result page given to brivo list: what must hold before it is
// shown, and what a page that gave no case likely is.

#include <string>

namespace brivo::host {

// std::runtime_error naming path when it is a folder or holds binary data
// rather than HTML text. A file that is missing or unreadable is left to
// the reader, which names that.
void CheckSavedPageIsText(const std::string& path);

}  // namespace brivo::host
