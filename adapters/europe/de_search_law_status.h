#pragma once
// The document search's law status, read from the register: its beginner
// search with the case's application number (then its publication number),
// the first hit's record, and the record's law-status table.

#include <cstdint>

namespace brivo::adapters::de {

void SearchDownLawStatus(int32_t lngCurWork);

}  // namespace brivo::adapters::de
