#include "platform/http/proxy_server.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>

namespace http {
namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsAddress(int family, std::string_view text) {
  unsigned char bytes[16];
  return inet_pton(family, std::string(text).c_str(), bytes) == 1;
}

bool IsHostName(std::string_view host) {
  constexpr std::size_t kNameBound = 253;
  constexpr std::size_t kLabelBound = 63;
  if (host.empty() || host.size() > kNameBound) return false;
  // Only digits and dots is an IPv4 address or nothing: "1.2.3" and
  // "010.0.0.1" are read otherwise by other resolvers.
  if (std::all_of(host.begin(), host.end(), [](char c) { return Digit(c) || c == '.'; }))
    return IsAddress(AF_INET, host);
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = host.find('.', start);
    const std::string_view label = host.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (label.empty() || label.size() > kLabelBound || label.front() == '-' || label.back() == '-') return false;
    for (const char c : label) {
      if (!Letter(c) && !Digit(c) && c != '-') return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

bool IsPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  uint32_t number = 0;
  for (const char c : port) {
    if (!Digit(c)) return false;
    number = number * 10 + static_cast<uint32_t>(c - '0');
  }
  return number >= 1 && number <= 65535;
}

}  // namespace

std::optional<ProxyServer> ParseProxyServer(std::string_view server) {
  constexpr std::string_view kScheme = "http://";
  if (server.size() > kScheme.size() &&
      std::equal(kScheme.begin(), kScheme.end(), server.begin(),
                 [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b); })) {
    server.remove_prefix(kScheme.size());
  }
  std::string_view host;
  std::string_view port;
  if (server.starts_with('[')) {
    const std::size_t close = server.find(']');
    if (close == std::string_view::npos || close + 1 >= server.size() || server[close + 1] != ':') return std::nullopt;
    const std::string_view inside = server.substr(1, close - 1);
    // No zone ("%eth0"): a proxy is not asked by a link-local address.
    if (!IsAddress(AF_INET6, inside)) return std::nullopt;
    host = server.substr(0, close + 1);
    port = server.substr(close + 2);
  } else {
    const std::size_t colon = server.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = server.substr(0, colon);
    port = server.substr(colon + 1);
    if (!IsHostName(host)) return std::nullopt;
  }
  if (!IsPort(port)) return std::nullopt;
  return ProxyServer{std::string(host), std::string(port)};
}

std::optional<std::string> ProxyServerForm(std::string_view server) {
  const std::optional<ProxyServer> parsed = ParseProxyServer(server);
  if (!parsed) return std::nullopt;
  return parsed->host + ":" + parsed->port;
}

}  // namespace http
