#pragma once
// An empty MariaDB / MySQL application database is given the system tables,
// each area's tables and their default rows (resources/schema/mariadb,
// resources/defaults/mariadb). Only `brivo init` asks for it: other
// programs refuse a database without its tables.

#include <string>
#include <vector>

#include "common/common_main.h"
#include "dal/relational_database.h"

namespace korm::dal {

// The tables the MariaDB application schema creates, in script order.
std::vector<std::string> MySqlApplicationTables();

// The tables the schema's default rows go into, in script order.
std::vector<std::string> MySqlDefaultRowTables();

// For a CMySqlDatabase that holds none of the application tables: creates
// them with their default rows and returns true. One that holds them all
// with their default rows is kept as it is (false); one that holds them all
// but none of the default rows (a creation interrupted after its tables) is
// given them (true). One that holds only some of the tables, or default rows
// in only some of their tables (an interrupted creation, or another
// program's database), raises naming what is missing; nothing is changed.
// Any other database is left alone.
bool EnsureMySqlApplicationDatabase(CRelationalDatabase& database);

// EnsureMySqlApplicationDatabase for every MariaDB / MySQL database of the
// context's configuration file, on the calling thread (which it binds to
// context, as clsDalMain.Init does). Returns the names of the databases it
// created.
std::vector<std::string> EnsureConfiguredMySqlDatabases(const CommonMainRef& context, const std::string& dalProjName);

}  // namespace korm::dal
