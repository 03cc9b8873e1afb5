#pragma once
// The working base directory of the command-line host: configuration file,
// language files, metadata database, application database and log folder.

#include <string>
#include <vector>

#include "dal/config/mysql_bootstrap.h"

namespace brivo::host {

inline constexpr const char* kAppName = "Brivo";

// Creates or completes the base directory dir: Config/Brivo.xml from the
// template, Resources/Languageen-US.xml and Languagezh-CN.xml,
// Resources/Brivo.dll (the metadata database), Data/Brivo.db with the schema
// and default rows, LogFile/ and Cases/ (the case folders' default base). Files that exist are left as they are;
// what it makes (with the folders above dir it makes) is writable by its
// owner only, whatever the umask, and Data/, Config/ and the database files
// are private to their owner.
// A configured MariaDB / MySQL database without tables receives them with
// their default rows; one that has them is kept, its missing default rows
// put back. A database (SQLite file or server) that has only some of them
// is given the missing ones; the tables it holds keep their rows. Returns
// those it changed. Throws std::runtime_error with a clear
// message on failure.
std::vector<korm::dal::MySqlSetUp> InitBaseDirectory(const std::string& dir);

}  // namespace brivo::host
