#pragma once
// The application tables a database must hold, asked of its catalogue: one
// check for the embedded SQLite file and a MariaDB / MySQL server, so a
// database that lost some names them and the same next step on both.

#include <string>
#include <vector>

#include "platform/db/connection.h"

namespace korm::dal {

// The tables the application schema creates, in script order (the same
// on every dialect).
std::vector<std::string> ApplicationTables();

// Those of the application tables that the database of conn lacks; sqlite
// says which catalogue to read.
std::vector<std::string> MissingApplicationTables(const db::ConnectionRef& conn, bool sqlite);

// The source of the error raised for a database that holds only some of the
// application tables, so a caller can say it in its own words.
inline constexpr char kSomeTablesMissingSource[] = "KormDal.SomeTablesMissing";

// The error text for the database `name` that holds only some of the
// application tables: names the missing ones and what to do.
std::string SomeTablesMissingText(const std::string& name, const std::vector<std::string>& missing);

}  // namespace korm::dal
