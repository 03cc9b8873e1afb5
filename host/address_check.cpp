#include "host/address_check.h"

#include <cctype>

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

}  // namespace

std::string_view SchemeOf(std::string_view value) {
  return StartsWithScheme(value, "https://") ? "https://" : "http://";
}

AddressFault CheckAddressText(std::string_view value) {
  for (const char c : value) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return AddressFault::kBlank;
  }
  if (!StartsWithScheme(value, "http://") && !StartsWithScheme(value, "https://")) return AddressFault::kScheme;
  std::string_view rest = value.substr(SchemeOf(value).size());
  std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  // A port after the host: digits only.
  if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos && !host.ends_with(']')) {
    const std::string_view port = host.substr(colon + 1);
    for (const char c : port) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return AddressFault::kHost;
    }
    host = host.substr(0, colon);
  }
  if (host.empty()) return AddressFault::kHost;
  for (const char c : host) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '.' && c != '-' && c != '_' && c != '[' && c != ']' && c != ':' && u < 0x80)
      return AddressFault::kHost;
  }
  return AddressFault::kNone;
}

}  // namespace brivo::host
