#pragma once
// The line that ends a command's --help: where the rest of its reference is.

#include <string>
#include <string_view>

namespace brivo::host {

// "case add" gives "More: docs/commands.md#case-add\n", its section there;
// an empty command the file alone.
std::string HelpReference(std::string_view command);

}  // namespace brivo::host
