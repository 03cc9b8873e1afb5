#pragma once
// The per-case driver of an adapter thread: an adapter's DoWork in one-case
// mode hands itself to GetOneIP, which loads the current case, reuses cached
// files, logs in, builds the case address, fetches the base page, runs the
// requested work items in their fixed order with a status report before
// each, and finishes the case (status, error text, number, save, final
// report, the pause before the next case).

#include <cstdint>

namespace brivo {
class clsSiteServer;
}

namespace brivo::modCommon {

// Drives g_strQueryOrIPID through its work items on adapter. Never raises;
// every case ends with exactly one final report to g_Controller.
void GetOneIP(clsSiteServer& adapter);

// (Re)loads g_CaseInfo for g_strQueryOrIPID with an empty ErrInfo; the first
// call on the thread also reads the download settings. A case that cannot be
// read raises, and leaves no column of an earlier case behind.
bool LoadCurrentIP();

// Builds the case address when the case has no number of its own: by the
// adapter for PSS, CPRS and INNOJOY, by the business rules otherwise. For an
// EPO_OPS helper the adapter then checks the number.
bool GetIPUrl(clsSiteServer& adapter);

// Final status, error-text cuts, numbering, save and final report of the
// current case, then the site's pause between cases. An other-site helper
// only reports its file statuses to its parent. Never raises.
void FinishIP();

}  // namespace brivo::modCommon
