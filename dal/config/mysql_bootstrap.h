#pragma once
// An empty MariaDB / MySQL application database is given the system tables,
// each area's tables and their default rows (resources/schema/mariadb,
// resources/defaults/mariadb). Only `brivo init` asks for it: other
// programs refuse a database without its tables.

#include <optional>
#include <string>
#include <vector>

#include "common/common_main.h"
#include "dal/relational_database.h"

namespace korm::dal {

// The tables the MariaDB application schema creates, in script order.
std::vector<std::string> MySqlApplicationTables();

// The tables the schema's default rows go into, in script order.
std::vector<std::string> MySqlDefaultRowTables();

// A database EnsureMySqlApplicationDatabase changed: restored empty and
// added empty when it was made whole; else the tables whose missing default
// rows it put back, with their counts ("Site (2), SystemConfig (1)"), and
// the tables it lacked and was given.
struct MySqlSetUp {
  std::string name;
  std::string restored;
  std::vector<std::string> added;
};

// For a CMySqlDatabase that holds none of the application tables: creates
// them with their default rows. One that holds them all is kept as it is
// (nullopt) when no default row is missing; its missing default rows (a
// creation interrupted after its tables, or rows deleted since) are put
// back. One that holds only some of the tables (an interrupted creation, or
// tables dropped since) is given the missing ones with their indexes and
// default rows; the tables it holds keep their rows. The database's own
// named lock of the server is held meanwhile, so that several at once make
// it once. Any other database is left alone (nullopt).
std::optional<MySqlSetUp> EnsureMySqlApplicationDatabase(CRelationalDatabase& database);

// EnsureMySqlApplicationDatabase for every MariaDB / MySQL database of the
// context's configuration file, on the calling thread (which it binds to
// context, as clsDalMain.Init does). Returns those it changed.
std::vector<MySqlSetUp> EnsureConfiguredMySqlDatabases(const CommonMainRef& context, const std::string& dalProjName);

}  // namespace korm::dal
