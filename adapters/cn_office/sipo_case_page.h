#pragma once
// The Chinese office's case page: the bibliography of either layout.

#include <cstdint>

namespace brivo::adapters {

// The body of DownBasicInf.
void SipoDownBasicInf(int32_t lngCurWork, bool& result);

}  // namespace brivo::adapters
