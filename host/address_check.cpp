#include "host/address_check.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace brivo::host {

namespace {

// Schemes are read in any letter case ("HTTP://" too).
bool StartsWithScheme(std::string_view value, std::string_view scheme) {
  if (value.size() < scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(value[i])) != scheme[i]) return false;
  }
  return true;
}

// The host and port part of an address with its scheme.
std::string_view Authority(std::string_view value) {
  std::string_view rest = value.substr(std::min(value.size(), SchemeOf(value).size()));
  std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  return host;
}

// The digits after the host's last colon; nullopt without a port.
std::optional<std::string_view> PortPart(std::string_view authority) {
  const std::size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos || authority.ends_with(']')) return std::nullopt;
  return authority.substr(colon + 1);
}

}  // namespace

std::string_view PortOf(std::string_view value) { return PortPart(Authority(value)).value_or(""); }

std::string_view SchemeOf(std::string_view value) {
  return StartsWithScheme(value, "https://") ? "https://" : "http://";
}

AddressFault CheckAddressText(std::string_view value) {
  for (const char c : value) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return AddressFault::kBlank;
  }
  if (!StartsWithScheme(value, "http://") && !StartsWithScheme(value, "https://")) return AddressFault::kScheme;
  std::string_view host = Authority(value);
  // A port after the host: digits only, a number a connection can have
  // (empty: the scheme's own).
  bool portOutOfRange = false;
  if (const auto port = PortPart(host)) {
    for (const char c : *port) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return AddressFault::kHost;
    }
    const std::string_view digits = port->substr(std::min(port->find_first_not_of('0'), port->size()));
    portOutOfRange = !port->empty() && (digits.empty() || digits.size() > 5 || std::stoul(std::string(digits)) > 65535);
    host = host.substr(0, host.size() - port->size() - 1);
  }
  // "." and ".." name no host either.
  if (host.find_first_not_of('.') == std::string_view::npos) return AddressFault::kHost;
  // An IPv6 address goes in one pair of brackets, closed ("[::1]"); a name
  // holds neither brackets nor colons.
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return AddressFault::kHost;
    const std::string_view inside = host.substr(1, host.size() - 2);
    if (inside.find(':') == std::string_view::npos) return AddressFault::kHost;
    for (const char c : inside) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return AddressFault::kHost;
    }
    return portOutOfRange ? AddressFault::kPort : AddressFault::kNone;
  }
  for (const char c : host) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '.' && c != '-' && c != '_' && u < 0x80) return AddressFault::kHost;
  }
  return portOutOfRange ? AddressFault::kPort : AddressFault::kNone;
}

}  // namespace brivo::host
