#pragma once
// The list walks of the two US full-text databases: a result list or a
// single document page shown in the host's browser, each listed patent or
// application stored with its number query as the case address.

#include "adapters/frame/list_walk.h"
#include "adapters/us_commonwealth/us_fulltext_site.h"

namespace brivo::adapters {

// The dispatcher GetIPList: a document page ("&f=G&" in the address, but
// not "&r=0&") is walked as a single page, anything else as a result list.
void WalkUsFullText(UsDatabase database, WalkPacing& pacing);

// The case type of a granted patent by the first character of its number:
// a digit, "i" or "x" an invention ("2"), "d" a design ("4"), else "99".
std::string UsCaseType(const std::string& regNO);

}  // namespace brivo::adapters
