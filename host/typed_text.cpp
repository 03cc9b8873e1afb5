#include "host/typed_text.h"

#include "host/host_texts.h"
#include "host/options.h"
#include "platform/text/utf16.h"

namespace brivo::host {

TypedTextFault TypedTextFaultOf(std::string_view text) {
  if (text::ToUtf8(text::ToUtf16(text)) != text) return TypedTextFault::kNotUtf8;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return TypedTextFault::kControl;
    // U+0080..U+009F, in valid UTF-8 always C2 80..C2 9F.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return TypedTextFault::kControl;
  }
  return TypedTextFault::kNone;
}

void CheckTypedOption(const std::string& option, std::string_view text) {
  switch (TypedTextFaultOf(text)) {
    case TypedTextFault::kNone:
      return;
    case TypedTextFault::kNotUtf8:
      throw UsageError(HostText("Host_NumberNotUtf8", {option}));
    case TypedTextFault::kControl:
      throw UsageError(HostText("Host_OptionHoldsControl", {option}));
  }
}

}  // namespace brivo::host
