#pragma once
// An adapter may let another site's adapter (its helper) do part of a case:
// the helper runs on a thread of its own, works on the same case record and
// reports to the parent adapter instead of a worker.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/com/object.h"

namespace brivo::modCommon {

// Runs the adapter of lngSite as helper of parent on the current case with
// the work bits lngWorkType; returns when the helper has finished. The
// helper is created once per thread. Until its final report comes, the run
// counts as failed; a helper that returns without it raises the download
// error. Errors reach the caller.
void BeginOtherSite(int32_t lngSite, int32_t lngWorkType, const std::shared_ptr<com::Object>& parent);

// Takes one report of the helper into the parent: a status report goes on to
// the controller, and a pause or stop answered there comes back to the
// helper in lngWorkType; the final one (site -100) marks the handed-over
// bits done, tells whether the helper did them all, and unpacks the file
// statuses of strStatus (two bits each: picture, front page, document).
// Errors reach the caller.
void OnOtherSiteReport(int32_t lngSite, const std::string& strIPDicOrIPID, int32_t lngRet, int32_t& lngWorkType,
                       const std::string& strStatus);

// The site number of a helper's final report.
inline constexpr int32_t kOtherSiteFinal = -100;

}  // namespace brivo::modCommon
