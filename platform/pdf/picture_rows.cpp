#include "platform/pdf/picture_rows.h"

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace pdf::detail {

namespace {

std::optional<int64_t> PositiveInteger(QPDFObjectHandle value) {
  if (!value.isInteger() || value.getIntValue() <= 0) return std::nullopt;
  return value.getIntValue();
}

// The components of a colour space given in full or by an inline
// picture's abbreviation; none for one named in the resources, a pattern,
// or one that does not say.
std::optional<int64_t> Components(QPDFObjectHandle space) {
  if (space.isName()) {
    const std::string name = space.getName();
    if (name == "/DeviceGray" || name == "/G") return 1;
    if (name == "/DeviceRGB" || name == "/RGB") return 3;
    if (name == "/DeviceCMYK" || name == "/CMYK") return 4;
    return std::nullopt;
  }
  if (!space.isArray() || space.getArrayNItems() < 1 || !space.getArrayItem(0).isName()) return std::nullopt;
  const std::string family = space.getArrayItem(0).getName();
  if (family == "/CalGray" || family == "/Indexed" || family == "/I" || family == "/Separation") return 1;
  if (family == "/CalRGB" || family == "/Lab") return 3;
  if (family == "/ICCBased" && space.getArrayNItems() >= 2 && space.getArrayItem(1).isStream()) {
    return PositiveInteger(space.getArrayItem(1).getDict().getKey("/N"));
  }
  if (family == "/DeviceN" && space.getArrayNItems() >= 2 && space.getArrayItem(1).isArray()) {
    const int names = space.getArrayItem(1).getArrayNItems();
    if (names > 0) return names;
  }
  if (family == "/DeviceGray" || family == "/DeviceRGB" || family == "/DeviceCMYK") {
    return Components(space.getArrayItem(0));
  }
  return std::nullopt;
}

// a x b, held at the largest value when it would pass it.
uint64_t Times(uint64_t a, uint64_t b) {
  if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) return std::numeric_limits<uint64_t>::max();
  return a * b;
}

// The bytes the picture's rows need; none when its entries do not say.
std::optional<uint64_t> PictureRowBytes(QPDFObjectHandle dict) {
  const std::optional<int64_t> width = PositiveInteger(dict.getKey("/Width"));
  const std::optional<int64_t> height = PositiveInteger(dict.getKey("/Height"));
  if (!width || !height) return std::nullopt;
  QPDFObjectHandle mask = dict.getKey("/ImageMask");
  std::optional<int64_t> components = 1;
  std::optional<int64_t> bits = 1;
  if (!mask.isBool() || !mask.getBoolValue()) {
    components = Components(dict.getKey("/ColorSpace"));
    bits = PositiveInteger(dict.getKey("/BitsPerComponent"));
  }
  if (!components || !bits || *bits > 16) return std::nullopt;
  const uint64_t rowBits = Times(Times(static_cast<uint64_t>(*width), static_cast<uint64_t>(*components)),
                                 static_cast<uint64_t>(*bits));
  return Times(rowBits / 8 + (rowBits % 8 != 0 ? 1 : 0), static_cast<uint64_t>(*height));
}

}  // namespace

void CheckPictureRows(QPDFObjectHandle dict, uint64_t decoded) {
  const std::optional<uint64_t> rows = PictureRowBytes(dict);
  if (rows && decoded < *rows) {
    throw std::runtime_error("holds fewer than its rows (" + std::to_string(decoded) + " of " +
                             std::to_string(*rows) + " bytes)");
  }
}

}  // namespace pdf::detail
