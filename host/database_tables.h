#pragma once
// A configured database that has no tables yet: pointed at an empty
// database, a base directory needs init once more before any command.

#include <string>

namespace brivo::host {

// The line naming the first database of base without the system's tables
// and the init that makes them; empty when each has them, or when one
// cannot be asked (its own error then stands).
std::string DatabaseWithoutTables(const std::string& base);

}  // namespace brivo::host
