#pragma once
// The CNIPR work items read from the platform's JSON services: legal
// status, family and citations.

#include <cstdint>

#include "engine/adapter_runtime.h"

namespace brivo::adapters::cnipr {

void DownLawStatus(int32_t lngCurWork, const com::Dictionary* headers);
void DownPatentFamily(int32_t lngCurWork, const com::Dictionary* headers);
void DownDownPatentCiting(int32_t lngCurWork, const com::Dictionary* headers);

}  // namespace brivo::adapters::cnipr
