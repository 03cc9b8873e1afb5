#pragma once
// The legal status of a Chinese office case, from the office's legal-status
// search.

#include <cstdint>

namespace brivo::adapters {

// The body of DownLawStatus.
void SipoDownLawStatus(int32_t lngCurWork);

}  // namespace brivo::adapters
