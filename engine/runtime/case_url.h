#pragma once
// The case address the per-case driver builds itself, for those who must
// know beforehand whether a case can be fetched.

#include <cstdint>
#include <string>

namespace brivo {
class CaseInfo;
}

namespace brivo::modCommon {

// Sites whose base page is a plain GET of the case address the driver builds
// itself (GetIPUrl), with nothing of the adapter's own.
bool FetchesCaseUrlItself(int32_t site);

// The address GetIPUrl gives a case of a site whose address the business
// rules build: theirs when the case has no number of its own (IPNO), else
// the stored one.
std::string CaseUrl(CaseInfo& c, int32_t site);

}  // namespace brivo::modCommon
