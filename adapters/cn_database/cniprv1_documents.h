#pragma once
// The older CNIPR platform's documents: the publications a detail page
// lists, fetched page by page as TIFF images and merged into the case's
// document, their first pages kept for the front page.

#include <cstdint>

#include "platform/com/dictionary.h"

namespace brivo::adapters::cniprv1 {

// DownDoc with wtDownDoc (every page, then the document) or
// wtDownDocFrontPage (page 1 of each publication only). firstPages gets
// page 1 of every publication, and stays null unless each gave it.
void DownDoc(int32_t lngCurWork, bool& result, com::DictionaryRef& firstPages);

}  // namespace brivo::adapters::cniprv1
