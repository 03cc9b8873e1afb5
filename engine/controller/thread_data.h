#pragma once
// A queued case, or a worker of a site's pool.

#include <cstdint>
#include <string>

namespace brivo {

struct clsThreadData {
  int32_t ThreadID = 0;
  int32_t Site = 0;
  int32_t Status = 0;  // StatusEnum
  std::string IPID;
  int32_t lngDownType = 0;  // enumWorkType bits
  // Queue entry: named again while a worker ran it; it waits again once
  // that run's final report came.
  bool RunAgain = false;
  // db::ServerAwayFailures when the case was handed to a worker.
  uint64_t ServerAwayAtStart = 0;
};

}  // namespace brivo
