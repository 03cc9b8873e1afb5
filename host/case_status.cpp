#include "host/case_status.h"

#include "bll/enums.h"

namespace brivo::host {

std::string StatusText(const std::string& statusID) {
  if (statusID == std::to_string(ToInt(StatusEnum::Waiting))) return "Waiting";
  if (statusID == std::to_string(ToInt(StatusEnum::paused))) return "Paused";
  if (statusID == std::to_string(ToInt(StatusEnum::Downloading))) return "Downloading";
  if (statusID == std::to_string(ToInt(StatusEnum::Error))) return "Error";
  if (statusID == std::to_string(ToInt(StatusEnum::Finished))) return "Finished";
  return statusID.empty() ? "Waiting" : statusID;
}

bool IsFinalStatus(const std::string& statusID) {
  return statusID == std::to_string(ToInt(StatusEnum::paused)) ||
         statusID == std::to_string(ToInt(StatusEnum::Error)) ||
         statusID == std::to_string(ToInt(StatusEnum::Finished));
}

}  // namespace brivo::host
