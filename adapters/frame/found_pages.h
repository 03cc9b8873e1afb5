#pragma once
// Page files found on disk are checked together: the first look at a page
// of a pages folder puts every page file found there to one checker
// process, so a document rebuilt from many found pages costs a process or
// so, not one a page. A page keeps its pass while its path holds the file
// checked; any other page is judged by a check of its own.

#include <string>

namespace brivo::adapters {

// Whether the found page file passed its folder's check together and is
// still the file checked. False says only that a check of its own must
// judge it (it is no page, it did not pass, or it changed since).
bool PassedWithItsFolder(const std::string& file);

}  // namespace brivo::adapters
