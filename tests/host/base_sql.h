#pragma once
// Statements run straight on a base directory's SQLite database, for tests
// that set up rows no command writes that way (a case at a given state).

#include <string>

namespace hosttest {

void ExecInBase(const std::string& base, const std::string& sql);
// The first field of the first row of sql; empty for none or NULL.
std::string ValueInBase(const std::string& base, const std::string& sql);

}  // namespace hosttest
