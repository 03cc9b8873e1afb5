#pragma once
// The abstract picture of a Chinese office case: cut out of the front page
// of an invention or utility model, or the first page of a design.

#include <cstdint>
#include <functional>

namespace brivo::adapters {

// The body of DownAbstractPic; frontPageItem runs the class's own
// DownDocFrontPage when the page the picture comes from is not fresh.
void SipoDownAbstractPic(int32_t lngCurWork, const std::function<void()>& frontPageItem);

}  // namespace brivo::adapters
