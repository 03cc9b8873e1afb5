#pragma once
// The rule for text a user types (an option's value, a setting, an address,
// a login line): it is UTF-8, and text of one line holds no control
// character. Text that is not UTF-8 would be stored changed (each bad byte
// as U+FFFD), and a control character is invisible in every list that
// shows the text again.

#include <string>
#include <string_view>
#include <functional>
#include <initializer_list>
#include <optional>

namespace brivo::host {

enum class TypedTextFault {
  kNone,
  kNotUtf8,
  kControl,  // C0 (tab and line breaks too), DEL or C1
};

// The first fault of text read as one line.
TypedTextFault TypedTextFaultOf(std::string_view text);

// UsageError with the text of notUtf8Id or controlId (and args) when text
// has that fault.
void CheckTypedText(std::string_view text, const char* notUtf8Id, const char* controlId,
                    std::initializer_list<std::string> args = {});

// UsageError for the first fault of a non-empty address a user typed (see
// address_check.h), named as `what`; notUtf8 and notHttp are the refusals
// of text that is not UTF-8 and of another scheme.
void CheckTypedAddress(const std::string& what, const std::string& address,
                       const std::function<std::string()>& notUtf8, const std::function<std::string()>& notHttp);

// UsageError naming option (without its dashes) when its value has a fault.
void CheckTypedOption(const std::string& option, std::string_view text);

// UsageError when the name of a stored query (--query) is missing, holds a
// control character (a tab too), or only blanks and invisible characters:
// a query list shows no such name so that it can be told apart.
void CheckQueryName(const std::optional<std::string>& name);

}  // namespace brivo::host
