#pragma once
// The form of a named proxy server, checked in one place: by the request
// that uses it and by a command line that takes one, before anything runs.

#include <optional>
#include <string>
#include <string_view>

namespace http {

struct ProxyServer {
  std::string host;  // a name, an IPv4 address, or an IPv6 address in its brackets
  std::string port;  // digits, 1 to 65535
};

// HOST:PORT, an "http://" before it dropped: HOST a name of ASCII letters,
// digits, dots and hyphens (no empty label, none that begins or ends with a
// hyphen), a dotted IPv4 address, or an IPv6 address in brackets ("[::1]");
// PORT a number from 1 to 65535. nullopt for anything else.
std::optional<ProxyServer> ParseProxyServer(std::string_view server);

// The server as a request takes it ("host:port"); nullopt when
// ParseProxyServer refuses it.
std::optional<std::string> ProxyServerForm(std::string_view server);

}  // namespace http
