#pragma once
// The older CNIPR platform's coded XML full text: the parts a detail page
// offers, fetched as zip archives, one XML file taken from each into the
// case's download folder beside a copy of the platform's stylesheet, which
// the XML file is pointed at.

#include <cstdint>
#include <string>

#include "adapters/cn_database/cniprv1_site.h"

namespace brivo::adapters::cniprv1 {

void DownXML(int32_t lngCurWork, bool& result, const StoredRequest& request);

// Points the XML file at the stylesheet copy beside it: the first
// reference to the platform's stylesheet path (any letter case) becomes
// "style.xsl". Error 53 when the file cannot be read, 75 when it cannot be
// written.
void ReplaceXsl(const std::string& strFileName);

}  // namespace brivo::adapters::cniprv1
