/*
 * Turns a stored state id, compared as the decimal text of its StatusEnum value, into words or a
 * yes or no; ListedStatusText settles one case itself and leaves the rest to StatusText.
 */
#include "host/case_status.h"

#include "bll/enums.h"
#include "host/host_texts.h"

namespace brivo::host {

std::string StatusText(const std::string& statusID) {
  if (statusID == std::to_string(ToInt(StatusEnum::Waiting))) return HostText("Host_StateWaiting");
  if (statusID == std::to_string(ToInt(StatusEnum::paused))) return HostText("Host_StatePaused");
  if (statusID == std::to_string(ToInt(StatusEnum::Downloading))) return HostText("Host_StateDownloading");
  if (statusID == std::to_string(ToInt(StatusEnum::Error))) return HostText("Host_StateError");
  if (statusID == std::to_string(ToInt(StatusEnum::Finished))) return HostText("Host_StateFinished");
  // An empty id reads as Waiting, just as CaseStates::Add counts it; an unknown id is shown
  // unchanged.
  return statusID.empty() ? HostText("Host_StateWaiting") : statusID;
}

std::string ListedStatusText(const std::string& statusID, bool noRunHolds) {
  if (noRunHolds && statusID == std::to_string(ToInt(StatusEnum::Downloading)))
    return HostText("Host_StateInterrupted");
  return StatusText(statusID);
}

bool IsFinalStatus(const std::string& statusID) {
  // Waiting, Downloading, an empty id and an unknown one are not final.
  return statusID == std::to_string(ToInt(StatusEnum::paused)) ||
         statusID == std::to_string(ToInt(StatusEnum::Error)) ||
         statusID == std::to_string(ToInt(StatusEnum::Finished));
}

}  // namespace brivo::host
