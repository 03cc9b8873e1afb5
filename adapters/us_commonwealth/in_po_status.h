#pragma once
// The Indian office's application status: the search page's form posted
// back with its own form-state fields and the application number, and the
// status report read into the case's legal-status columns.

#include <cstdint>

namespace brivo::adapters::inpo {

// DownLawStatus's body: the bit is done once the form was posted.
void DownApplicationStatus(int32_t lngCurWork);

}  // namespace brivo::adapters::inpo
