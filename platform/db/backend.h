#pragma once
// The one small interface each database engine implements (one folder per
// engine). A backend is one open session; it reports failures by throwing
// ProviderError with the engine's own records.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/db/connection_string.h"
#include "platform/db/row_set.h"

namespace db {

struct OpenOptions {
  int32_t connectionTimeout = 15;  // seconds; 0 waits without limit
  int32_t commandTimeout = 30;     // seconds; 0 waits without limit
  int32_t mode = 0;                // share mode bits, as set on the connection
  // When given, set from another thread to end an open under way as one
  // whose server went away (an engine whose open cannot wait on a network
  // ignores it).
  const std::atomic<bool>* ended = nullptr;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Runs a statement that returns no rows; rows it does return are read and
  // dropped. The result is the count of rows the statement changed (an
  // UPDATE counts the rows it matched, also when it wrote the same values),
  // or -1 for a statement that returned rows and changed none.
  virtual int64_t Execute(std::string_view sql) = 0;
  // Runs a query and reads all its rows.
  virtual std::shared_ptr<const RowSet> Query(std::string_view sql) = 0;

  virtual void BeginTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;

  virtual void SetCommandTimeout(int32_t seconds) = 0;

  // Ends a call under way on another thread at once, as a lost session (a
  // run that gave up on its server). The only member safe from another thread.
  virtual void Interrupt() {}

  // Whether a transaction is open, also one begun as SQL text. Only an
  // engine whose sessions are kept after their connection closes must tell.
  virtual bool InTransaction() const { return false; }

  // Between calls: whether the session is known to be over without asking
  // its server (the server closed it, or sent what no call asked for).
  // Only an engine whose sessions are kept must tell.
  virtual bool Ended() const { return false; }
};

// Opens the backend that the connection string names: Provider=SQLite,
// Driver={MySQL ...} or {MariaDB ...}, a SQL Server OLE DB provider, or any
// other ODBC driver or DSN. An unknown or unavailable provider raises
// kErrProviderNotFound; a refused open throws ProviderError.
std::unique_ptr<Backend> OpenBackend(const ConnectionString& connection, const OpenOptions& options);

}  // namespace db
