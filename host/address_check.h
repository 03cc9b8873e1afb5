#pragma once
// What makes a text an address the download can ask: http:// or https://
// (in any letter case), a host (not only dots), a port from 1 to 65535 when
// one is given, and no blanks or control characters. One check for every
// address a user gives: site fields, address settings and brivo list's.

#include <string_view>

namespace brivo::host {

enum class AddressFault {
  kNone,
  kBlank,   // a blank or a control character
  kScheme,  // not http:// or https://
  kHost,    // no host after the scheme
  kPort,    // a port of digits outside 1..65535
};

// The first fault of a non-empty address.
AddressFault CheckAddressText(std::string_view value);

// The port of an address whose fault is kPort.
std::string_view PortOf(std::string_view value);

// The scheme value begins with, in lower case ("http://"); "http://" when
// it has none.
std::string_view SchemeOf(std::string_view value);

}  // namespace brivo::host
