#pragma once
// The EPO document: the page viewer of the case's "Original document" link
// serves one PDF a page; the pages are kept in the pages folder and merged
// into the case's document.

#include <cstdint>

namespace brivo::adapters::epo {

// DownDoc's body, for the document (wtDownDoc) or its first page only
// (wtDownDocFrontPage). result is False when the host stops the case at a
// page's progress report.
void DownDoc(int32_t lngCurWork, bool& result);

}  // namespace brivo::adapters::epo
