#pragma once
// Command lines the host shows for the user to run.

#include <string>

namespace brivo::host {

// arg as the shell reads it back: as it is when plain, else in single quotes.
std::string ShellWord(const std::string& arg);

}  // namespace brivo::host
