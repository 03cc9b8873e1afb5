#pragma once
// The Indian office's full text: its page kept as the case's
// page file and its text laid out as the case's document PDF.

#include <cstdint>

namespace brivo::adapters::inpo {

// DownDoc's body; result False when the host stopped the case at the
// progress report.
void DownFullText(int32_t lngCurWork, bool& result);

}  // namespace brivo::adapters::inpo
