#pragma once
// The legal events and the three citation lists of a Google Patents case
// page (international layout), each read from its section table.

#include "bll/entities/case_info.h"
#include "platform/html/document.h"

namespace brivo::adapters::google {

// LawStatus, LawStatusBeginDate and LawStatusList from "legal-events";
// nothing changes when the section has no table.
void ReadLegalEvents(const html::Document& page, CaseInfo& c);

// Cited, OthCited and CitedBy from "backward-citations", "npl-citations"
// and "forward-citations"; a section without a table leaves its column.
void ReadCitations(const html::Document& page, CaseInfo& c);

}  // namespace brivo::adapters::google
