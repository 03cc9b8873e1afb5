#include "platform/http/content_codings.h"

#include "platform/http/http_tokens.h"

namespace http {

std::vector<std::string> CodingsOf(std::string_view list) {
  std::vector<std::string> codings;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view member = TrimSpaceTab(list.substr(0, comma));
    if (!member.empty() && !EqualsIgnoreCaseAscii(member, "identity")) codings.emplace_back(member);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return codings;
}

bool IsDecodedCoding(std::string_view coding) {
  return EqualsIgnoreCaseAscii(coding, "gzip") || EqualsIgnoreCaseAscii(coding, "x-gzip") ||
         EqualsIgnoreCaseAscii(coding, "deflate");
}

}  // namespace http
