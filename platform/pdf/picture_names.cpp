#include "platform/pdf/picture_names.h"

namespace pdf::detail {

PictureNames::PictureNames(std::vector<QPDFPageObjectHelper>& pages) {
  for (std::size_t i = 0; i < pages.size(); ++i) {
    for (auto& [name, image] : pages[i].getImages()) {
      names_.try_emplace(image.getObjGen(), "picture " + name + " on page " + std::to_string(i + 1));
    }
  }
}

std::string PictureNames::Of(QPDFObjGen id) const {
  const auto found = names_.find(id);
  return found != names_.end() ? found->second : "the picture of object " + id.unparse(' ');
}

}  // namespace pdf::detail
