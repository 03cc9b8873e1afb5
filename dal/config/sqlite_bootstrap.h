#pragma once
// A SQLite application database that does not exist yet is created with the
// system tables (resources/schema/sqlite/application.sql), so a fresh base
// directory works with the embedded default.

#include <string>
#include <vector>

#include "dal/relational_database.h"

namespace korm::dal {

// For a CSqliteDatabase whose file is missing: makes its folder and the
// file with the application schema, in one transaction. A failure removes
// the half-made file and raises. Any other database is left alone.
void EnsureSqliteApplicationDatabase(CRelationalDatabase& database);

// For init, on a SQLite database file that exists: the application tables
// it lacks are made with their indexes and default rows, in one transaction;
// the tables it holds are left as they are. Returns the tables made.
std::vector<std::string> CompleteSqliteApplicationDatabase(const std::string& file);

}  // namespace korm::dal
