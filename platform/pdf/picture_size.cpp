#include "platform/pdf/picture_size.h"

#include <map>
#include <string>

namespace pdf::detail {

namespace {

// Far past any picture the picture layer takes.
constexpr int64_t kMostSide = int64_t{1} << 24;

std::optional<int64_t> PositiveInteger(QPDFObjectHandle value, int64_t most) {
  if (!value.isInteger()) return std::nullopt;
  const int64_t n = value.getIntValue();
  if (n <= 0 || n > most) return std::nullopt;
  return n;
}

const std::map<std::string, int64_t>& Families() {
  static const std::map<std::string, int64_t> named = {
      {"/DeviceGray", 1}, {"/G", 1}, {"/CalGray", 1}, {"/DeviceRGB", 3}, {"/RGB", 3}, {"/CalRGB", 3},
      {"/Lab", 3},        {"/DeviceCMYK", 4}, {"/CMYK", 4}, {"/Indexed", 1}, {"/I", 1}, {"/Separation", 1},
  };
  return named;
}

std::optional<int64_t> ComponentsOf(QPDFObjectHandle space) {
  if (space.isName()) {
    const auto found = Families().find(space.getName());
    return found == Families().end() ? std::nullopt : std::optional<int64_t>(found->second);
  }
  if (!space.isArray() || space.getArrayNItems() < 1 || !space.getArrayItem(0).isName()) return std::nullopt;
  const std::string family = space.getArrayItem(0).getName();
  if (family == "/ICCBased") {
    QPDFObjectHandle profile = space.getArrayItem(1);
    if (!profile.isStream()) return std::nullopt;
    return PositiveInteger(profile.getDict().getKey("/N"), 4);
  }
  if (family == "/DeviceN") {
    QPDFObjectHandle names = space.getArrayItem(1);
    if (!names.isArray() || names.getArrayNItems() < 1 || names.getArrayNItems() > 32) return std::nullopt;
    return names.getArrayNItems();
  }
  return ComponentsOf(space.getArrayItem(0));
}

// A name no family has stands for the colour space the resources give it,
// as readers look it up (a family's name is never looked up).
QPDFObjectHandle Resolved(QPDFObjectHandle space, QPDFObjectHandle resources) {
  if (!space.isName() || Families().contains(space.getName()) || space.getName() == "/Pattern" ||
      !resources.isDictionary()) {
    return space;
  }
  QPDFObjectHandle named = resources.getKey("/ColorSpace");
  if (!named.isDictionary()) return space;
  QPDFObjectHandle found = named.getKey(space.getName());
  // A resource is never looked up again: a name there must be a family's.
  return found.isName() && !Families().contains(found.getName()) ? QPDFObjectHandle::newNull() : found;
}

}  // namespace

std::optional<uint64_t> PictureBytes(QPDFObjectHandle dict, QPDFObjectHandle resources) {
  if (!dict.getKey("/Subtype").isNameAndEquals("/Image")) return std::nullopt;
  const std::optional<int64_t> width = PositiveInteger(dict.getKey("/Width"), kMostSide);
  const std::optional<int64_t> height = PositiveInteger(dict.getKey("/Height"), kMostSide);
  if (!width || !height) return std::nullopt;
  std::optional<int64_t> components = 1;
  std::optional<int64_t> bits = 1;
  if (!dict.getKey("/ImageMask").isBool() || !dict.getKey("/ImageMask").getBoolValue()) {
    components = ComponentsOf(Resolved(dict.getKey("/ColorSpace"), resources));
    bits = PositiveInteger(dict.getKey("/BitsPerComponent"), 16);
  }
  if (!components || !bits) return std::nullopt;
  const auto rowBits = static_cast<uint64_t>(*width) * static_cast<uint64_t>(*components) * static_cast<uint64_t>(*bits);
  return (rowBits + 7) / 8 * static_cast<uint64_t>(*height);
}

std::optional<int64_t> PictureComponents(QPDFObjectHandle dict) {
  if (dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue()) return 1;
  return ComponentsOf(dict.getKey("/ColorSpace"));
}

}  // namespace pdf::detail
