#pragma once
// What the checker has to say, one line each on its standard output for
// the host to log (see check_protocol.h).

#include <string_view>

namespace brivo::check {

void Say(std::string_view tag, std::string_view text = {});

}  // namespace brivo::check
