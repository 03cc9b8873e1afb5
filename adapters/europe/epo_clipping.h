#pragma once
// The EPO abstract picture: the first-page clipping the case page names,
// or the one the remote-script servlet gives for the case's document.

#include <cstdint>

namespace brivo::adapters::epo {

// DownAbstractPic's body; result is the engine's picture download's.
void DownAbstractPic(int32_t lngCurWork, bool& result);

}  // namespace brivo::adapters::epo
