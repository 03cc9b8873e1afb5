#pragma once
// The form of a named proxy server, checked in one place: by the request
// that uses it and by a command line that takes one, before anything runs.

#include <optional>
#include <string>
#include <string_view>

namespace http {

// The server as a request takes it ("host:port", an "http://" before it
// dropped); nullopt when it is not of that form: empty, or holding a blank,
// a control character of those that end a line, a NUL, '/' or '@'.
std::optional<std::string> ProxyServerForm(std::string_view server);

}  // namespace http
