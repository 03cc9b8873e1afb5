#pragma once
// The archives sites send: whoever reads or unpacks one, every entry is
// bounded by the setting ZipEntryBound.

#include <cstddef>
#include <string>

namespace brivo::adapters {

// Bytes one entry of a site's archive may inflate to: the setting
// ZipEntryBound, 64 MiB when unset or not a positive number.
std::size_t ZipEntryBound();

// Unpacks zip into folder, which is emptied first: what an earlier run left
// there is never taken for what this archive holds. True when every entry
// was written; otherwise (not an archive, an entry refused, damaged or past
// the bound) the folder goes, so no part of the archive is used.
bool UnzipAfresh(const std::string& zip, const std::string& folder);

}  // namespace brivo::adapters
