#pragma once
// MariaDB and MySQL servers through MariaDB Connector/C. Connection string
// keys (ODBC style, as the MySQL dialect writes them): Server, Port,
// Database, User Id (or UID, User), Password (or PWD); Driver names the
// backend; Option and Stmt are not used.
//
// Every session reports found rows (an UPDATE that writes the values a row
// already has still counts it), runs with NO_BACKSLASH_ESCAPES added to its
// sql_mode, so a quote-doubled literal is safe whatever it holds, and talks
// utf8mb4.
//
// No call waits on the server without a bound: the connection time-out
// bounds the open (its handshake included), the command time-out and a
// little more every read and write (the server ends a statement past the
// command time-out itself), and keepalive probes find an idle session whose
// peer vanished. A server that stops answering fails the call with an error
// marked ServerAway.

#include <memory>

#include "platform/db/backend.h"

namespace db::mariadb {

std::unique_ptr<Backend> Open(const ConnectionString& connection, const OpenOptions& options);

}  // namespace db::mariadb
