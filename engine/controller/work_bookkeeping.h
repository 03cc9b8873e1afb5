#pragma once
// The work bookkeeping of the current case on an adapter thread: which work
// items were asked for and are done, what went wrong, and the status report
// through which progress reaches the host and pause and stop orders come back.

#include <cstdint>
#include <string>

namespace brivo {
struct AdapterState;
class CaseInfo;
}  // namespace brivo

namespace brivo::modCommon {

// The thread's current case; error 91 when there is none (a list walk).
CaseInfo& CurrentCase(AdapterState& s);

// True while the work may go on; a failed report is logged and gives False,
// unless it failed for want of memory: the status is lost, the work goes on
// (its own shortage fails it by itself).
bool ReportIPStausChanged(int32_t lngRet, const std::string& strIPID, int32_t lngWorkType,
                          const std::string& strStatus);
// The same report, whose failure is raised to the caller: a report that
// must arrive (a case's last) tells its delivery from a pause answered.
bool DeliverReport(int32_t lngRet, const std::string& strIPID, int32_t lngWorkType, const std::string& strStatus);
// Appends "<work name>:<message>" and CRLF to the case's ErrInfo when the
// work was requested; error 91 when there is no current case.
void AddErrInfo(int32_t lngWork, const std::string& strMsg);
std::string GetWorkName(int32_t lngWork);
bool IsWorkRequested(int32_t lngWork);
// Only requested bits become done.
void SetWorkDone(int32_t lngWork);
// True when the work was not requested, or when any of its bits is done.
bool IsWorkDone(int32_t lngWork);
// The work was paused (0) or stopped.
bool IsWorkStopped();

}  // namespace brivo::modCommon
