#pragma once
// The German document search's case page: its bibliography table into the
// case's columns, and the abstract picture from the drawing page of the
// case's PDF page viewer.

#include <cstdint>

namespace brivo::adapters::de {

void SearchDownBasicInf(int32_t lngCurWork, bool& result);
void SearchDownAbstractPic(int32_t lngCurWork);

}  // namespace brivo::adapters::de
