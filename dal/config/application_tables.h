#pragma once
// The application tables a database must hold, asked of its catalogue: one
// check for the embedded SQLite file and a MariaDB / MySQL server, so a
// database that lost some names them and the same next step on both.

#include <string>
#include <string_view>
#include <vector>

#include "platform/db/connection.h"

namespace korm::dal {

// The tables the application schema creates, in script order (the same
// on every dialect).
std::vector<std::string> ApplicationTables();

// Those of the application tables that the database of conn lacks; sqlite
// says which catalogue to read.
std::vector<std::string> MissingApplicationTables(const db::ConnectionRef& conn, bool sqlite);

// The table a statement of an application schema creates, indexes, alters
// or fills (leading comment lines allowed); empty for any other statement.
std::string StatementTable(const std::string& statement);

// The statements of an application schema that make the given tables: their
// creation, indexes, added columns and default rows, in script order.
std::vector<std::string> StatementsMaking(std::string_view script, const std::vector<std::string>& tables);

}  // namespace korm::dal
