#pragma once
// The bibliographic data of a Google Patents case page, in either layout.

#include <cstdint>

#include "bll/entities/case_info.h"
#include "platform/html/document.h"

namespace brivo::adapters::google {

// Reads title, numbers, dates, names, classes, priority, abstract and claims
// into the case. A missing element skips its step; a malformed label raises.
void ReadBibliography(const html::Document& page, int32_t layout, CaseInfo& c);

}  // namespace brivo::adapters::google
