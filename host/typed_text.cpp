/*
 * Turns each fault of typed text into a UsageError with its own message, and returns quietly when
 * there is none. TypedTextFaultOf finds the fault for the option and query checks;
 * CheckTypedAddress takes only its UTF-8 answer and leaves the rest to CheckAddressText.
 */
#include "host/typed_text.h"

#include "host/address_check.h"
#include "host/host_texts.h"
#include "host/options.h"
#include "platform/text/number_fold.h"
#include "platform/text/utf16.h"

namespace brivo::host {

TypedTextFault TypedTextFaultOf(std::string_view text) {
  // Bad bytes do not survive the round trip through UTF-16, so a difference shows them. This comes
  // first because the C2 test below relies on valid UTF-8.
  if (text::ToUtf8(text::ToUtf16(text)) != text) return TypedTextFault::kNotUtf8;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters
    // below 0x20.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return TypedTextFault::kControl;
    // U+0080..U+009F, in valid UTF-8 always C2 80..C2 9F.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return TypedTextFault::kControl;
  }
  return TypedTextFault::kNone;
}

void CheckTypedText(std::string_view text, const char* notUtf8Id, const char* controlId,
                    std::initializer_list<std::string> args) {
  switch (TypedTextFaultOf(text)) {
    case TypedTextFault::kNone:
      return;
    case TypedTextFault::kNotUtf8:
      throw UsageError(HostText(notUtf8Id, args));
    case TypedTextFault::kControl:
      throw UsageError(HostText(controlId, args));
  }
}

void CheckTypedAddress(const std::string& what, const std::string& address,
                       const std::function<std::string()>& notUtf8, const std::function<std::string()>& notHttp) {
  // Some messages below quote the address, so its encoding is settled first.
  if (TypedTextFaultOf(address) == TypedTextFault::kNotUtf8) throw UsageError(notUtf8());
  switch (CheckAddressText(address)) {
    case AddressFault::kNone:
      return;
    case AddressFault::kBlank:
      throw UsageError(HostText("Host_AddressHoldsBlank", {what}));
    case AddressFault::kScheme:
      throw UsageError(notHttp());
    case AddressFault::kHost:
      throw UsageError(HostText("Host_AddressNoHost", {what, std::string(SchemeOf(address)), address}));
    case AddressFault::kPort:
      throw UsageError(HostText("Host_AddressBadPort", {what, std::string(PortOf(address)), address}));
  }
}

void CheckTypedOption(const std::string& option, std::string_view text) {
  CheckTypedText(text, "Host_NumberNotUtf8", "Host_OptionHoldsControl", {option});
}

void CheckQueryName(const std::optional<std::string>& name) {
  if (!name || name->empty()) throw UsageError(HostText("Host_QueryNeedsName"));
  // Runs before the fold, so a name of one tab is refused as a control character and not as a
  // blank name.
  CheckTypedOption("query", *name);
  // Blanks of any script and format characters are what the fold drops.
  if (text::FoldNumber(*name).empty()) throw UsageError(HostText("Host_QueryNameBlank"));
}

}  // namespace brivo::host
