/*
 * Compares the size a codec reports with the image dictionary's entries and throws at the first
 * mismatch, in the order width, height, components. Width must be equal and height may be larger,
 * while the caller's ComponentRule decides whether extra components pass.
 */
#include "platform/pdf/coded_size.h"

#include <stdexcept>

#include "platform/pdf/picture_size.h"

namespace pdf::detail {

namespace {

// A missing, non-integer, zero or negative entry counts as not given, so the caller skips that
// comparison instead of refusing the picture.
std::optional<int64_t> Given(QPDFObjectHandle dict, const std::string& key) {
  QPDFObjectHandle value = dict.getKey(key);
  if (!value.isInteger() || value.getIntValue() <= 0) return std::nullopt;
  return value.getIntValue();
}

}  // namespace

void CheckCodedSize(QPDFObjectHandle dict, const std::string& what, const CodedSize& coded, ComponentRule rule) {
  if (const std::optional<int64_t> width = Given(dict, "/Width"); width && coded.width != *width) {
    throw std::runtime_error(what + " is " + std::to_string(coded.width) + " pixels wide, not the " +
                             std::to_string(*width) + " of its /Width");
  }
  if (const std::optional<int64_t> height = Given(dict, "/Height"); height && coded.height < *height) {
    throw std::runtime_error(what + " holds " + std::to_string(coded.height) + " rows, fewer than the " +
                             std::to_string(*height) + " of its /Height");
  }
  if (!coded.components) return;
  const std::optional<int64_t> components = PictureComponents(dict);
  // Without a component count from the dictionary there is nothing to hold the codec's count
  // against.
  if (!components) return;
  // With 4 coded components and a colour space of 3, kAtLeast passes and kExactly throws.
  const bool fits = rule == ComponentRule::kExactly ? *coded.components == *components
                                                    : *coded.components >= *components;
  if (!fits) {
    throw std::runtime_error(what + " holds " + std::to_string(*coded.components) +
                             (*coded.components == 1 ? " component, " : " components, ") +
                             (rule == ComponentRule::kExactly ? "not the " : "fewer than the ") +
                             std::to_string(*components) + " its colour space takes");
  }
}

}  // namespace pdf::detail
