#pragma once
// The InnoJoy document: the "DownloadPatent" action gives a file handle, the
// site's download page gives the document as one PDF.

#include <cstdint>

#include "platform/com/dictionary.h"

namespace brivo::adapters::innojoy {

// DownDoc's body, for the document (wtDownDoc) or its first page
// (wtDownDocFrontPage). firstPages receives the first page file; it is kept
// only when the document's page is in hand. result is False when the host
// stops the case at the page's progress report.
void DownDoc(int32_t lngCurWork, com::DictionaryRef& firstPages, bool& result);

}  // namespace brivo::adapters::innojoy
