#pragma once
// The archives sites send: whoever reads or unpacks one, it is bounded by
// the settings ZipEntryBound and DocPageBound.

#include <string>

#include "common/zip_archive.h"

namespace brivo::adapters {

// What one of a site's archives may cost: an entry the setting
// ZipEntryBound (64 MiB when unset or not a positive number), all entries
// together four times that, and no more entries than DocPageBound.
korm::zip::Bounds SiteArchiveBounds();

// Unpacks zip into folder, which is emptied first: what an earlier run left
// there is never taken for what this archive holds. True when every entry
// was written; otherwise (not an archive, an entry refused, damaged, or a
// bound passed) fault says why and the folder goes, so no part of the
// archive is used.
bool UnzipAfresh(const std::string& zip, const std::string& folder, std::string& fault);

}  // namespace brivo::adapters
