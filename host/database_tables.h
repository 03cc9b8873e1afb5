#pragma once
// A configured database that has no tables yet: pointed at an empty
// database, a base directory needs init once more before any command.

#include <string>

namespace brivo::host {

// The line naming the first database of base without all the system's
// tables: without any, the init that makes them; without some, the ones
// missing and the init that adds them. Empty when each has them all, or
// when one cannot be asked (its own error then stands).
std::string DatabaseWithoutTables(const std::string& base);

}  // namespace brivo::host
