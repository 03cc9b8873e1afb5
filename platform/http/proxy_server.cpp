#include "platform/http/proxy_server.h"

namespace http {

std::optional<std::string> ProxyServerForm(std::string_view server) {
  if (server.size() > 7 && (server.substr(0, 7) == "http://" || server.substr(0, 7) == "HTTP://")) {
    server.remove_prefix(7);
  }
  if (server.empty() || server.find_first_of(std::string_view(" \t\r\n\0/@", 8)) != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(server);
}

}  // namespace http
