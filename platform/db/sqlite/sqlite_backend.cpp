#include "platform/db/sqlite/sqlite_backend.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <climits>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <optional>
#include <type_traits>
#include <variant>

#include "platform/db/date_time.h"
#include "platform/db/errors.h"
#include "platform/db/read_only_files.h"
#include "platform/db/sqlite/lifted_values.h"
#include "platform/db/sqlite/statement_cache.h"

namespace db::sqlite {
namespace {

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;
using Lease = StatementCache::Lease;

const char kSource[] = "SQLite";

std::atomic<uint64_t> g_sessionsOpened{0};
std::atomic<uint64_t> g_statementsPrepared{0};

// How long a session waits for another one's lock: up to its time-out, in
// short steps, so it goes on soon after the lock is free instead of
// sleeping through SQLite's default ladder of up to 100 ms a step.
struct BusyWait {
  std::chrono::milliseconds timeout;
  std::chrono::steady_clock::time_point since;

  static int Handler(void* self, int count) {
    auto& wait = *static_cast<BusyWait*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) wait.since = now;
    if (std::chrono::duration_cast<std::chrono::milliseconds>(now - wait.since) >= wait.timeout) return 0;
    std::this_thread::sleep_for(count < 20 ? std::chrono::microseconds(50) : std::chrono::microseconds(500));
    return 1;
  }
};

bool IsBlank(const char* begin, const char* end) {
  for (const char* p = begin; p < end; ++p) {
    if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';') return false;
  }
  return true;
}

bool RanOutOfMemory(sqlite3* db) { return db != nullptr && (sqlite3_extended_errcode(db) & 0xff) == SQLITE_NOMEM; }

[[noreturn]] void Fail(sqlite3* db, int rc, int32_t number, const char* state) {
  // Memory SQLite could not have is a failed allocation, as anywhere else:
  // no statement's error, and no damage.
  if ((rc & 0xff) == SQLITE_NOMEM || RanOutOfMemory(db)) throw std::bad_alloc();
  Error e;
  e.NativeError = db ? sqlite3_extended_errcode(db) : rc;
  e.Description = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  // An I/O error is said by its cause where the system gave one: a full
  // disk is SQLite's own "full", a read-only mount or a file size limit
  // (growing -shm or -wal past it) is no damage.
  // A file SQLite could not open for want of a descriptor is said as such:
  // its own words tell only that it could not open the file.
  if (db && ((e.NativeError & 0xff) == SQLITE_CANTOPEN || (e.NativeError & 0xff) == SQLITE_IOERR)) {
    if (const int cause = sqlite3_system_errno(db); cause == EMFILE || cause == ENFILE)
      e.Description += std::string(" (") + std::strerror(cause) + ")";
  }
  if (db && (e.NativeError & 0xff) == SQLITE_IOERR) {
    const int cause = sqlite3_system_errno(db);
    if (cause == ENOSPC || cause == EDQUOT) {
      e.NativeError = SQLITE_FULL;
      e.Description = sqlite3_errstr(SQLITE_FULL);
    } else if (cause == EROFS || cause == EFBIG) {
      e.Description += std::string(" (") + std::strerror(cause) + ")";
    }
  }
  if ((rc & 0xff) == SQLITE_CONSTRAINT) {
    number = kErrIntegrity;
    state = "23000";
  }
  e.Number = number;
  e.Source = kSource;
  e.SQLState = state;
  throw ProviderError({std::move(e)});
}

bool IsDateType(const char* declared) {
  if (!declared) return false;
  std::string upper(declared);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find("DATE") != std::string::npos || upper.find("TIME") != std::string::npos;
}

class SqliteBackend : public Backend {
 public:
  SqliteBackend(DbHandle db, std::chrono::milliseconds busyTimeout) : db_(std::move(db)), busy_{busyTimeout, {}} {
    sqlite3_busy_handler(db_.get(), &BusyWait::Handler, &busy_);
  }
  // Statements first: they must be finalized before the session closes.
  ~SqliteBackend() override { cache_.Clear(); }

  int64_t Execute(std::string_view sql) override {
    const std::optional<LiftedStatement> lifted = LiftValues(sql);
    if (lifted) {
      if (Lease stmt = PrepareLifted(*lifted)) return Run(stmt);
    }
    if (Lease kept = cache_.Find(sql)) return Run(kept);
    const char* tail = sql.data();
    const char* const end = sql.data() + sql.size();
    int64_t changed = 0;
    bool anyChange = false;
    bool returnedRows = false;
    bool first = true;
    while (tail < end) {
      StmtHandle stmt = Prepare(tail, end, tail);
      if (!stmt) continue;  // blanks or a comment
      // A text of one statement is kept for the next time it comes.
      Lease lease = first && IsBlank(tail, end) && StatementCache::Keeps(sql) ? cache_.Keep(sql, std::move(stmt))
                                                                               : Lease(std::move(stmt));
      first = false;
      const int64_t n = Run(lease);
      if (lastChanged_) {
        changed += n;
        anyChange = true;
      } else if (n < 0) {
        returnedRows = true;
      }
    }
    return anyChange ? changed : (returnedRows ? -1 : 0);
  }

  std::shared_ptr<const RowSet> Query(std::string_view sql) override {
    const std::optional<LiftedStatement> lifted = LiftValues(sql);
    Lease stmt;
    if (lifted) stmt = PrepareLifted(*lifted);
    if (!stmt) stmt = cache_.Find(sql);
    if (!stmt) {
      const char* tail = sql.data();
      const char* const end = sql.data() + sql.size();
      StmtHandle first;
      while (!first && tail < end) first = Prepare(tail, end, tail);
      if (!first) return std::make_shared<RowSet>();
      // A query is one statement; more would run unseen.
      while (tail < end) {
        if (Prepare(tail, end, tail)) {
          throw ProviderError(
              {Error{kErrCommand, SQLITE_MISUSE, "a query must be a single statement", kSource, "42000"}});
        }
      }
      stmt = StatementCache::Keeps(sql) ? cache_.Keep(sql, std::move(first)) : Lease(std::move(first));
    }
    auto rows = std::make_shared<RowSet>();
    int rc = sqlite3_step(stmt.get());
    // Read after the first step: a kept statement prepared again after a
    // schema change has its new columns only from then on.
    const int columns = sqlite3_column_count(stmt.get());
    std::vector<bool> dateColumn(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      // No name only where memory ran out.
      const char* name = sqlite3_column_name(stmt.get(), c);
      if (name == nullptr) throw std::bad_alloc();
      rows->columns.emplace_back(name);
      dateColumn[static_cast<size_t>(c)] = IsDateType(sqlite3_column_decltype(stmt.get(), c));
    }
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt.get())) {
      for (int c = 0; c < columns; ++c) rows->Add(ReadCell(stmt.get(), c, dateColumn[static_cast<size_t>(c)]));
    }
    if (rc != SQLITE_DONE) {
      stmt.Failed();
      Fail(db_.get(), rc, kErrCommand, "HY000");
    }
    return rows;
  }

  void BeginTransaction() override { Execute("BEGIN IMMEDIATE"); }
  void Commit() override { Execute("COMMIT"); }
  void Rollback() override { Execute("ROLLBACK"); }
  void SetCommandTimeout(int32_t) override {}  // the engine has no statement time-out
  bool InTransaction() const override { return sqlite3_get_autocommit(db_.get()) == 0; }

 private:
  // Steps a statement to its end. The count of rows it changed; -1 when it
  // returned rows and changed none. lastChanged_ tells a change of no rows
  // from no change.
  int64_t Run(Lease& stmt) {
    const int64_t before = sqlite3_total_changes64(db_.get());
    bool returnedRows = false;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) returnedRows = true;
    if (rc != SQLITE_DONE) {
      stmt.Failed();
      Fail(db_.get(), rc, kErrCommand, "HY000");
    }
    lastChanged_ = sqlite3_total_changes64(db_.get()) != before;
    if (lastChanged_) return sqlite3_changes64(db_.get());
    return returnedRows ? -1 : 0;
  }

  StmtHandle Prepare(const char* begin, const char* end, const char*& next) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db_.get(), begin, static_cast<int>(end - begin), &raw, &next);
    StmtHandle stmt(raw);
    if (raw) g_statementsPrepared.fetch_add(1, std::memory_order_relaxed);
    if (rc != SQLITE_OK) Fail(db_.get(), rc, kErrCommand, "42000");
    if (next <= begin) next = end;  // nothing consumed: stop
    return stmt;
  }

  // The kept statement of the lifted text with its values bound; kept
  // whatever its length, since its values are out of it. Empty when the
  // lifted text does not prepare (a value stood where SQLite takes no
  // parameter): the text then runs as it stands. The values are bound
  // without copies: lifted outlives the lease.
  Lease PrepareLifted(const LiftedStatement& lifted) {
    Lease stmt = cache_.Find(lifted.text);
    if (!stmt) {
      sqlite3_stmt* raw = nullptr;
      const int rc =
          sqlite3_prepare_v2(db_.get(), lifted.text.data(), static_cast<int>(lifted.text.size()), &raw, nullptr);
      StmtHandle prepared(raw);
      if (rc != SQLITE_OK || !raw ||
          sqlite3_bind_parameter_count(raw) != static_cast<int>(lifted.values.size())) {
        return {};
      }
      g_statementsPrepared.fetch_add(1, std::memory_order_relaxed);
      stmt = cache_.Keep(lifted.text, std::move(prepared));
    }
    for (std::size_t i = 0; i < lifted.values.size(); ++i) {
      const int index = static_cast<int>(i) + 1;
      const int rc = std::visit(
          [&](const auto& value) {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
              return sqlite3_bind_text(stmt.get(), index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
            } else {
              return sqlite3_bind_int64(stmt.get(), index, value);
            }
          },
          lifted.values[i]);
      if (rc != SQLITE_OK) {
        stmt.Failed();
        return {};
      }
    }
    return stmt;
  }

  static com::Variant ReadCell(sqlite3_stmt* stmt, int c, bool dateColumn) {
    switch (sqlite3_column_type(stmt, c)) {
      case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(stmt, c);
        if (v >= INT32_MIN && v <= INT32_MAX) return com::Variant(static_cast<int32_t>(v));
        return com::Variant(static_cast<int64_t>(v));
      }
      case SQLITE_FLOAT:
        return com::Variant(sqlite3_column_double(stmt, c));
      case SQLITE_TEXT: {
        // A text value is given without its end until it is asked for, and
        // the end may take memory: a value it could not have is no empty one.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        if (text == nullptr) throw std::bad_alloc();
        std::string_view value(text, static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
        if (dateColumn) {
          if (auto date = ParseDateTime(value)) return com::Variant(*date);
        }
        return com::Variant(value);
      }
      case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, c));
        if (data == nullptr && RanOutOfMemory(sqlite3_db_handle(stmt))) throw std::bad_alloc();
        return com::Variant(std::string(data ? data : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
      }
      default:
        return com::Variant::Null();
    }
  }

  DbHandle db_;
  BusyWait busy_;
  StatementCache cache_;
  bool lastChanged_ = false;
};

}  // namespace

namespace {

std::string ReadOnlyUri(const std::string& path);

// The URI that opens path for reading only, when a command that only reads
// meets it in a folder it may not write; nullopt otherwise. Without a -wal
// file beside it the file is immutable while it is read: no writer can
// make its log in that folder.
std::optional<std::string> ReadOnlyName(const std::string& path) {
  if (!ReadOnlyFiles::Active() || path == ":memory:" || path.starts_with("file:")) return std::nullopt;
  const std::filesystem::path file(path);
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  if (access(folder.c_str(), W_OK | X_OK) == 0) return std::nullopt;
  return ReadOnlyUri(path);
}

// The URI that opens path for reading only, as it stands.
std::string ReadOnlyUri(const std::string& path) {
  const std::filesystem::path file(path);
  std::string uri = "file:";
  for (const char c : std::filesystem::absolute(file).string()) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f || c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[u >> 4];
      uri += kHex[u & 15];
    } else {
      uri += c;
    }
  }
  // An empty log (left by a session a full disk stopped) holds nothing to read.
  std::error_code ec;
  const bool log = std::filesystem::exists(path + "-wal", ec) && std::filesystem::file_size(path + "-wal", ec) > 0;
  uri += log && !ec ? "?mode=ro" : "?mode=ro&immutable=1";
  return uri;
}

}  // namespace

namespace {
std::unique_ptr<Backend> OpenAs(const std::string& path, const std::optional<std::string>& readOnly,
                                const OpenOptions& options);
}  // namespace

uint64_t SessionsOpened() { return g_sessionsOpened.load(std::memory_order_relaxed); }

uint64_t StatementsPrepared() { return g_statementsPrepared.load(std::memory_order_relaxed); }

std::unique_ptr<Backend> Open(const ConnectionString& connection, const OpenOptions& options) {
  const std::string path = connection.Get("Data Source");
  if (path.empty()) {
    throw ProviderError({Error{kErrUnspecified, SQLITE_CANTOPEN, "the connection string names no Data Source", kSource,
                               "08001"}});
  }
  return OpenAs(path, ReadOnlyName(path), options);
}

namespace {

std::unique_ptr<Backend> OpenAs(const std::string& path, const std::optional<std::string>& readOnly,
                                const OpenOptions& options) {
  sqlite3* raw = nullptr;
  const int rc =
      readOnly ? sqlite3_open_v2(readOnly->c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                 nullptr)
               : sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  DbHandle db(raw);
  if (rc != SQLITE_OK) Fail(db.get(), rc, kErrUnspecified, "08001");
  sqlite3_extended_result_codes(db.get(), 1);
  g_sessionsOpened.fetch_add(1, std::memory_order_relaxed);
  const std::chrono::milliseconds busyTimeout =
      options.connectionTimeout <= 0 ? std::chrono::milliseconds::max()
                                     : std::chrono::milliseconds(int64_t{options.connectionTimeout} * 1000);
  auto backend = std::make_unique<SqliteBackend>(std::move(db), busyTimeout);
  // Read as it stands: the file's mode is not this reader's to set.
  if (readOnly) return backend;
  // Readers do not block the writer; an in-memory database keeps its own mode.
  try {
    backend->Query("PRAGMA journal_mode=WAL");
    // A command that only reads learns here whether it may read the file so.
    if (ReadOnlyFiles::Active() && path != ":memory:") backend->Query("SELECT 1 FROM sqlite_master LIMIT 1");
  } catch (const ProviderError& e) {
    // On a full disk SQLite cannot make the files it reads through in WAL
    // mode: a command that only reads reads the file as it stands.
    const bool full = !e.Records().empty() && (e.Records().front().NativeError & 0xff) == SQLITE_FULL;
    if (!full || !ReadOnlyFiles::Active() || path.starts_with("file:")) throw;
    backend.reset();
    return OpenAs(path, ReadOnlyUri(path), options);
  }
  // In WAL mode a commit is safe from a crash of the process once written to
  // the log; the log is synced at each checkpoint, not at every commit. A
  // loss of power may undo the last commits, never corrupt the file.
  backend->Execute("PRAGMA synchronous=NORMAL");
  return backend;
}

}  // namespace

}  // namespace db::sqlite
