#pragma once
// Case IDs as users type them on the command line.

#include <string>
#include <vector>

namespace brivo::host {

// The case IDs typed, each a braced GUID in any letter case, in the upper
// case the system stores them in; UsageError naming one that is no case ID.
std::vector<std::string> CaseIDArguments(const std::vector<std::string>& typed);

}  // namespace brivo::host
