#pragma once
// A Content-Encoding list (RFC 9110, 8.4) read into its codings.

#include <string>
#include <string_view>
#include <vector>

namespace http {

// The codings of the list in the order they were applied, each as the reply
// names it; identity and empty members are left out.
std::vector<std::string> CodingsOf(std::string_view contentEncoding);

// Whether we decode that coding: gzip, x-gzip and deflate, in any letter case.
bool IsDecodedCoding(std::string_view coding);

}  // namespace http
