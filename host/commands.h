#pragma once
// The brivo program's commands, callable in-process.

#include <ostream>
#include <string>
#include <vector>

namespace brivo::host {

// args without the program name; returns the exit code.
int RunBrivo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace brivo::host
