#pragma once
// SQL on the application database of a base directory made as brivo init
// makes it, for the end-to-end tests to set up cases and read columns back.

#include <string>

namespace adaptertest {

void BaseExec(const std::string& base, const std::string& sql);
// The first column of the first row as text.
std::string BaseValue(const std::string& base, const std::string& sql);

}  // namespace adaptertest
