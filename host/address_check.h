#pragma once
// What makes a text an address the download can ask: http:// or https://
// (in any letter case), a host, and no blanks or control characters.

#include <string_view>

namespace brivo::host {

enum class AddressFault {
  kNone,
  kBlank,   // a blank or a control character
  kScheme,  // not http:// or https://
  kHost,    // no host after the scheme
};

// The first fault of a non-empty address.
AddressFault CheckAddressText(std::string_view value);

// The scheme value begins with, in lower case ("http://"); "http://" when
// it has none.
std::string_view SchemeOf(std::string_view value);

}  // namespace brivo::host
