#pragma once
// Files the build puts inside the library (tools/embed_resources.cmake).

#include <string_view>

namespace korm::dal::res {

// The SQLite metadata database built from resources/metadata/metadata.sql:
// what the metadata source "RES" opens.
std::string_view MetadataDatabase();
// resources/schema/sqlite/application.sql: the tables a new SQLite
// application database is created with.
std::string_view SqliteApplicationSchema();
// resources/schema/mariadb/application*.sql and resources/defaults/mariadb:
// what `brivo init` runs on an empty MariaDB / MySQL database.
std::string_view MariaDbApplicationSchema();

}  // namespace korm::dal::res
