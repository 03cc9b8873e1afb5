#include "platform/pdf/picture_rows.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/pdf/picture_size.h"

namespace pdf::detail {

void CheckPictureRows(QPDFObjectHandle dict, uint64_t decoded, QPDFObjectHandle resources) {
  const std::optional<uint64_t> rows = PictureBytes(dict, resources);
  if (rows && decoded < *rows) {
    throw std::runtime_error("holds fewer than its rows (" + std::to_string(decoded) + " of " +
                             std::to_string(*rows) + " bytes)");
  }
}

}  // namespace pdf::detail
