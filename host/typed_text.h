#pragma once
// The rule for text a user types (an option's value, a setting, an address,
// a login line): it is UTF-8, and text of one line holds no control
// character. Text that is not UTF-8 would be stored changed (each bad byte
// as U+FFFD), and a control character is invisible in every list that
// shows the text again.

#include <string>
#include <string_view>

namespace brivo::host {

enum class TypedTextFault {
  kNone,
  kNotUtf8,
  kControl,  // C0 (tab and line breaks too), DEL or C1
};

// The first fault of text read as one line.
TypedTextFault TypedTextFaultOf(std::string_view text);

// UsageError naming option (without its dashes) when its value has a fault.
void CheckTypedOption(const std::string& option, std::string_view text);

}  // namespace brivo::host
