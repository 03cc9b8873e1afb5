#include "platform/http/content_codings.h"

#include <algorithm>

namespace http {

namespace {

std::string_view Trimmed(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  return v;
}

bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

std::vector<std::string> CodingsOf(std::string_view list) {
  std::vector<std::string> codings;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view member = Trimmed(list.substr(0, comma));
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
