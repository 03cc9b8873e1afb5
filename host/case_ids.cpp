/*
 * Turns typed case IDs into upper-case ones, keeping order and duplicates; one bad ID rejects the
 * whole list.
 */
#include "host/case_ids.h"

#include <cctype>

#include "engine/files/case_folder.h"
#include "host/host_texts.h"
#include "host/options.h"

namespace brivo::host {

std::vector<std::string> CaseIDArguments(const std::vector<std::string>& typed) {
  std::vector<std::string> ids;
  for (const std::string& id : typed) {
    if (!IsCaseFolderID(id)) throw UsageError(HostText("Host_NoCaseID", {id}));
    std::string upper = id;
    // A plain char may be negative, which toupper does not accept, hence the unsigned char cast.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ids.push_back(std::move(upper));
  }
  return ids;
}

}  // namespace brivo::host
