#pragma once
// The CPRS abstract picture: the abstract page's image for inventions and
// utility models, the first design page for designs, and the thumbnail.

#include <cstdint>
#include <functional>

namespace brivo::adapters::cprs {

// The body of DownAbstractPic; frontPage runs the class's DownDocFrontPage
// for the first page of a design.
void DownAbstractPic(int32_t lngCurWork, bool& result, const std::function<void()>& frontPage);

}  // namespace brivo::adapters::cprs
