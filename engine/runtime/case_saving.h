#pragma once
// Case saving of the adapter thread: every case the engine stores goes
// through SaveIP; a case taken from a result list is saved together with its
// link to the listing query, in one transaction on the case database. Also
// the final numbering of a downloaded case, the storing of one result-list
// record and the thread's cached table of sites.

#include <cstdint>
#include <memory>
#include <string>

#include "bll/entities/case_info.h"
#include "platform/com/dictionary.h"

namespace brivo::modCommon {

// lngMode 0 saves the case; 1 to 3 (IPRepeatEnum) save it with its link to
// g_strQueryOrIPID; any other value saves nothing. True on success or when
// nothing was to be saved. A final failure is recorded on the case's row
// (status 3 with Err_SaveIP) and gives False. A case write gate that says
// no (case_write_gate.h) leaves out every write and gives False. A stored
// case whose row another session holds is waited for the one wait of held
// rows at most (held_rows.h), then left as it was, noted held (RowLeftHeld),
// and gives False with no failure recorded.
bool SaveIP(CaseInfo& model, int32_t lngMode);

// The database's words for the failure of this thread's last save (a full
// disk, a read-only file), for the host to name; empty when it did not
// fail or the database said nothing (a write the case gate left out).
std::string LastSaveFailure();

// Gives g_CaseInfo its own number from AppNO, RegNO or PubNO by site when
// it has none; an unfinished case without a number loses its URL instead.
void FixIPNO();

// Stores one record of a result list with status 0 (to be downloaded) or 8,
// and adds the IDs to be downloaded to dic (case ID -> SiteID). A failed
// save sets g_ret to wtFailedGetList and answers false.
bool SaveIPToDic(CaseInfo& model, com::Dictionary& dic, int32_t lngSaveMode);

// Site ID -> Site of every site row, read once from the thread's default
// helper and kept while that helper is the thread's.
com::DictionaryRef GetSiteDic();

}  // namespace brivo::modCommon
