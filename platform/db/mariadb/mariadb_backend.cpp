#include "platform/db/mariadb/mariadb_backend.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/date_time.h"
#include "platform/db/errors.h"
#include "platform/db/lock_wait.h"
#include "platform/db/server_link.h"

namespace db::mariadb {
namespace {

const char kSource[] = "MariaDB";

// A connection time-out of 0 asks for no limit; a server that never
// answers must still end the wait.
constexpr unsigned int kDefaultConnectSeconds = 15;
// What a read waits when the command time-out asks for no limit: the
// longest wait any statement of the system asks of the server, and more.
constexpr unsigned int kUnlimitedCommandSeconds = 600;
// A statement past its command time-out is ended by the server
// (max_statement_time) with its own error; the client waits as long again,
// up to this, before it takes the server for frozen.
constexpr unsigned int kServerEndsFirstSeconds = 2;

// Connector/C waits once for each read and write (libmysqlclient tries
// three times): one read time-out is the whole wait for an answer.
unsigned int ReadTimeoutSeconds(int32_t commandTimeout) {
  if (commandTimeout <= 0) return kUnlimitedCommandSeconds;
  const auto seconds = static_cast<unsigned int>(commandTimeout);
  return seconds + std::min(seconds, kServerEndsFirstSeconds);
}

// The server stopped answering or went away, as against refusing.
bool ServerAway(unsigned int number) {
  switch (number) {
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case ER_SERVER_SHUTDOWN:
    case ER_CONNECTION_KILLED:
      return true;
    default:
      return false;
  }
}

// An idle session whose peer vanished (a half-open connection) is found by
// the system's keepalive probes; unacknowledged data gives up after the
// read time-out. Failures leave the socket as it was (a local socket has
// no TCP options).
void KeepAlive(MYSQL* m, unsigned int seconds) {
  const int fd = static_cast<int>(mysql_get_socket(m));
  if (fd < 0) return;
  const int on = 1;
  const int idle = static_cast<int>(std::min(seconds, 60u));
  const int interval = std::max(1, idle / 3);
  const int count = 3;
  const unsigned int userTimeout = seconds * 1000u;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
  setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout);
}

// Connects as mysql_real_connect does, but in slices of a tenth of a
// second: an open that ended is given up at its next slice, as a time-out.
// The connect time-out set on the handle still bounds the whole; timedOut
// tells a wait that ran it out.
bool ConnectEndable(MYSQL* m, const char* host, const char* user, const char* password, const char* database,
                    unsigned int port, const std::atomic<bool>& ended, bool& timedOut) {
  constexpr int kSliceMs = 100;
  MYSQL* connected = nullptr;
  int status = mysql_real_connect_start(&connected, m, host, user, password, database, port, nullptr,
                                        CLIENT_FOUND_ROWS);
  while (status != 0) {
    pollfd watched{static_cast<int>(mysql_get_socket(m)), 0, 0};
    if ((status & MYSQL_WAIT_READ) != 0) watched.events |= POLLIN;
    if ((status & MYSQL_WAIT_WRITE) != 0) watched.events |= POLLOUT;
    if ((status & MYSQL_WAIT_EXCEPT) != 0) watched.events |= POLLPRI;
    const bool timed = (status & MYSQL_WAIT_TIMEOUT) != 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(mysql_get_timeout_value_ms(m));
    int events = MYSQL_WAIT_TIMEOUT;
    while (!ended.load()) {
      int slice = kSliceMs;
      if (timed) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
          timedOut = true;
          break;
        }
        slice = static_cast<int>(std::min<int64_t>(slice, left.count()));
      }
      const int got = ::poll(&watched, 1, slice);
      if (got < 0 && errno != EINTR) break;
      if (got > 0) {
        events = 0;
        if ((watched.revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
          events |= MYSQL_WAIT_READ;
          OpenHeard::Note();
        }
        if ((watched.revents & (POLLOUT | POLLERR | POLLHUP)) != 0) events |= MYSQL_WAIT_WRITE;
        if ((watched.revents & POLLPRI) != 0) events |= MYSQL_WAIT_EXCEPT;
        break;
      }
    }
    status = mysql_real_connect_cont(&connected, m, events);
  }
  return connected != nullptr;
}

struct MysqlCloser {
  void operator()(MYSQL* m) const { mysql_close(m); }
};
struct ResultFree {
  void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
};
using MysqlHandle = std::unique_ptr<MYSQL, MysqlCloser>;
using ResultHandle = std::unique_ptr<MYSQL_RES, ResultFree>;

Error Failure(MYSQL* m, int32_t number) {
  Error e;
  e.NativeError = static_cast<int32_t>(mysql_errno(m));
  e.Description = mysql_error(m);
  e.SQLState = mysql_sqlstate(m);
  e.Source = kSource;
  e.Number = e.SQLState.rfind("23", 0) == 0           ? kErrIntegrity
             : mysql_errno(m) == ER_LOCK_WAIT_TIMEOUT ? kErrLockWait
                                                      : number;
  e.ServerAway = ServerAway(mysql_errno(m));
  // Connector/C says the server is gone when it could not write the
  // request; a request written and then not answered says it is lost.
  e.NotSent = mysql_errno(m) == CR_SERVER_GONE_ERROR;
  return e;
}

// A call that lost its server was silent when it had waited its own
// time-out; one that failed sooner heard the server end its session (a
// KILL, a restart), however long it had waited for a lock before.
bool WaitedItsTimeOut(std::chrono::steady_clock::time_point began, unsigned int seconds) {
  return std::chrono::steady_clock::now() - began >= std::chrono::seconds(seconds);
}

[[noreturn]] void Fail(MYSQL* m, int32_t number, bool timedOut = false) {
  Error e = Failure(m, number);
  e.TimedOut = e.ServerAway && timedOut;
  throw ProviderError({std::move(e)});
}

// A failure of a call that was ended because its server is taken for gone.
[[noreturn]] void FailAway(MYSQL* m, int32_t number) {
  Error e = Failure(m, number);
  e.ServerAway = true;
  throw ProviderError({std::move(e)});
}

std::string FirstOf(const ConnectionString& cs, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (auto value = cs.Find(key)) return *value;
  }
  return {};
}

template <class T>
bool ReadInteger(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

com::Variant Convert(const MYSQL_FIELD& field, const char* data, unsigned long length) {
  if (!data) return com::Variant::Null();
  std::string_view text(data, length);
  const bool isUnsigned = (field.flags & UNSIGNED_FLAG) != 0;
  switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_YEAR: {
      int16_t v;
      if (ReadInteger(text, v)) return com::Variant(v);
      int32_t w;
      if (ReadInteger(text, w)) return com::Variant(w);
      break;
    }
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24: {
      int32_t v;
      if (ReadInteger(text, v)) return com::Variant(v);
      int64_t w;
      if (ReadInteger(text, w)) return com::Variant(w);
      break;
    }
    case MYSQL_TYPE_LONGLONG: {
      int64_t v;
      if (ReadInteger(text, v)) return com::Variant(v);
      if (isUnsigned) return com::Variant(com::Decimal{std::string(text)});
      break;
    }
    case MYSQL_TYPE_FLOAT:
      return com::Variant(std::strtof(std::string(text).c_str(), nullptr));
    case MYSQL_TYPE_DOUBLE:
      return com::Variant(std::strtod(std::string(text).c_str(), nullptr));
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      return com::Variant(com::Decimal{std::string(text)});
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIME:
      if (auto date = ParseDateTime(text)) return com::Variant(*date);
      break;  // zero dates and times beyond a day stay text
    case MYSQL_TYPE_BIT: {
      int64_t v = 0;
      for (char c : text) v = (v << 8) | static_cast<unsigned char>(c);
      return com::Variant(v);
    }
    default:
      break;
  }
  return com::Variant(text);
}

class MariaDbBackend : public Backend, public ServerLink {
 public:
  MariaDbBackend(MysqlHandle mysql, unsigned int readTimeout)
      : mysql_(std::move(mysql)), socket_(static_cast<int>(mysql_get_socket(mysql_.get()))), readTimeout_(readTimeout) {}

  bool InTransaction() const override {
    unsigned int status = 0;
    if (mariadb_get_infov(mysql_.get(), MARIADB_CONNECTION_SERVER_STATUS, &status) != 0) return true;
    return (status & SERVER_STATUS_IN_TRANS) != 0;
  }

  // An idle session has nothing to read: what is there is the server's
  // end of it (a restart, a kill, its idle time-out), or its last words.
  bool Ended() const override {
    const int socket = socket_.load();
    if (socket < 0) return true;
    pollfd watched{socket, POLLIN | POLLRDHUP, 0};
    int got = 0;
    do {
      got = ::poll(&watched, 1, 0);
    } while (got < 0 && errno == EINTR);
    return got != 0;
  }

  // The socket alone is touched: a read or write waiting on it ends with a
  // lost connection, as when the server went away.
  void Interrupt() override {
    const int socket = socket_.load();
    if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
  }

  // The system's count of the connection's last data received (a local
  // socket cannot tell).
  std::optional<std::chrono::nanoseconds> Silence() const override {
    const int socket = socket_.load();
    tcp_info info{};
    socklen_t size = sizeof info;
    if (socket < 0 || ::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        size < offsetof(tcp_info, tcpi_last_data_recv) + sizeof info.tcpi_last_data_recv)
      return std::nullopt;
    return std::chrono::milliseconds(info.tcpi_last_data_recv);
  }

  int64_t Execute(std::string_view sql) override {
    Run(sql);
    ResultHandle result(mysql_store_result(mysql_.get()));
    if (result) return -1;
    if (mysql_field_count(mysql_.get()) != 0) FailHere();
    const my_ulonglong affected = mysql_affected_rows(mysql_.get());
    return affected == static_cast<my_ulonglong>(-1) ? 0 : static_cast<int64_t>(affected);
  }

  std::shared_ptr<const RowSet> Query(std::string_view sql) override {
    Run(sql);
    // The answer is read before anything of ours is made: memory that ran
    // out between the two would leave it unread, and the session out of
    // step with its server for good.
    ResultHandle result(mysql_store_result(mysql_.get()));
    auto rows = std::make_shared<RowSet>();
    if (!result) {
      if (mysql_field_count(mysql_.get()) != 0) FailHere();
      return rows;
    }
    const unsigned columns = mysql_num_fields(result.get());
    const MYSQL_FIELD* fields = mysql_fetch_fields(result.get());
    for (unsigned c = 0; c < columns; ++c) rows->columns.emplace_back(fields[c].name, fields[c].name_length);
    while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
      const unsigned long* lengths = mysql_fetch_lengths(result.get());
      for (unsigned c = 0; c < columns; ++c) rows->Add(Convert(fields[c], row[c], lengths[c]));
    }
    return rows;
  }

  void BeginTransaction() override { Execute("START TRANSACTION"); }
  void Commit() override { Execute("COMMIT"); }
  void Rollback() override { Execute("ROLLBACK"); }

  // MariaDB servers stop a statement that runs longer; servers without the
  // setting keep running it. A session that has it already is not asked.
  void SetCommandTimeout(int32_t seconds) override {
    if (seconds == commandTimeout_) return;
    try {
      Execute("SET SESSION max_statement_time=" + std::to_string(seconds));
      commandTimeout_ = seconds;
    } catch (const ProviderError&) {
    }
  }

 private:
  // A failure that lost the connection closed its socket, whose number the
  // process may give anew to another file: an interrupt leaves it alone.
  [[noreturn]] void FailHere() {
    if (static_cast<int>(mysql_get_socket(mysql_.get())) != socket_.load()) socket_ = -1;
    Fail(mysql_.get(), kErrCommand, WaitedItsTimeOut(callBegan_, readTimeout_));
  }

  void Run(std::string_view sql) {
    callBegan_ = std::chrono::steady_clock::now();
    ApplyLockWait();
    if (mysql_real_query(mysql_.get(), sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
      if (mysql_errno(mysql_.get()) == ER_LOCK_WAIT_TIMEOUT) FailLockWait(sql);
      FailHere();
    }
  }

  // The process's bound on lock waits, set on the session before its next
  // statement once it changed; none gives back the server's own. A server
  // that refuses the setting (one without lock_wait_timeout) still runs the
  // statement, waiting as it waits; a session that failed is failed.
  void ApplyLockWait() {
    const std::optional<int32_t> seconds = StatementLockWait();
    if (seconds == lockWait_) return;
    const std::string value = seconds ? std::to_string(*seconds) : "DEFAULT";
    const std::string set = "SET SESSION innodb_lock_wait_timeout=" + value + ", lock_wait_timeout=" + value;
    if (mysql_real_query(mysql_.get(), set.data(), static_cast<unsigned long>(set.size())) != 0) {
      const unsigned number = mysql_errno(mysql_.get());
      if (number >= CR_MIN_ERROR || number == ER_CONNECTION_KILLED || number == ER_SERVER_SHUTDOWN) FailHere();
    }
    lockWait_ = seconds;
  }

  // A statement past its lock wait, named by the table it met: the one of
  // its tables another session holds as a table (LOCK TABLES, an ALTER
  // TABLE waiting, both seen as in use), else its first, held by rows.
  [[noreturn]] void FailLockWait(std::string_view sql) {
    Error e = Failure(mysql_.get(), kErrCommand);
    const std::vector<std::string> tables = StatementTables(sql);
    if (!tables.empty()) {
      HeldLock held{tables.front(), false};
      static constexpr std::string_view kInUse = "SHOW OPEN TABLES WHERE In_use > 0";
      if (mysql_real_query(mysql_.get(), kInUse.data(), static_cast<unsigned long>(kInUse.size())) == 0) {
        ResultHandle result(mysql_store_result(mysql_.get()));
        std::vector<std::string> inUse;
        while (result) {
          MYSQL_ROW row = mysql_fetch_row(result.get());
          if (!row) break;
          if (row[1]) inUse.emplace_back(row[1]);
        }
        for (const std::string& table : tables) {
          const auto same = [&](const std::string& used) {
            return used.size() == table.size() && std::equal(used.begin(), used.end(), table.begin(), [](char a, char b) {
                     return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                   });
          };
          if (std::any_of(inUse.begin(), inUse.end(), same)) {
            held = {table, true};
            break;
          }
        }
      }
      e.Source = HeldLockSource(held);
    }
    throw ProviderError({std::move(e)});
  }

  MysqlHandle mysql_;
  // Read at the open, and on the handle's thread after a failure: the
  // handle's state is its thread's alone.
  std::atomic<int> socket_;
  // The server's own limit set on the session; 0 for none.
  int32_t commandTimeout_ = 0;
  // Each read or write waits this long for the server, and when the call
  // under way began.
  unsigned int readTimeout_;
  std::chrono::steady_clock::time_point callBegan_;
  // The lock-wait bound set on the session; none for the server's own.
  std::optional<int32_t> lockWait_;
};

}  // namespace

std::unique_ptr<Backend> Open(const ConnectionString& cs, const OpenOptions& options) {
  static std::once_flag init;
  std::call_once(init, [] { mysql_library_init(0, nullptr, nullptr); });

  MysqlHandle mysql(mysql_init(nullptr));
  if (!mysql) throw ProviderError({Error{kErrUnspecified, 0, "out of memory", kSource, "HY001"}});
  // Every wait on the server has a bound: a frozen server or a half-open
  // connection is a server that went away.
  const unsigned int connectTimeout = options.connectionTimeout > 0
                                          ? static_cast<unsigned int>(options.connectionTimeout)
                                          : kDefaultConnectSeconds;
  mysql_options(mysql.get(), MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
  const unsigned int readTimeout = ReadTimeoutSeconds(options.commandTimeout);
  mysql_options(mysql.get(), MYSQL_OPT_READ_TIMEOUT, &readTimeout);
  mysql_options(mysql.get(), MYSQL_OPT_WRITE_TIMEOUT, &readTimeout);
  mysql_options(mysql.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // Backslashes in literals are plain characters; quotes are doubled by the dialect.
  mysql_options(mysql.get(), MYSQL_INIT_COMMAND,
                "SET SESSION sql_mode=CONCAT_WS(',',NULLIF(@@sql_mode,''),'NO_BACKSLASH_ESCAPES')");
  const unsigned int noLocalFiles = 0;
  mysql_options(mysql.get(), MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);

  const std::string host = cs.Get("Server");
  const std::string user = FirstOf(cs, {"User Id", "UID", "User"});
  const std::string password = FirstOf(cs, {"Password", "PWD"});
  const std::string database = FirstOf(cs, {"Database", "Initial Catalog"});
  unsigned int port = 0;
  const std::string portText = cs.Get("Port");
  if (!portText.empty() && (!ReadInteger(std::string_view(portText), port) || port > 65535)) {
    throw ProviderError({Error{kErrUnspecified, 0, "invalid Port: " + portText, kSource, "HY024"}});
  }
  const char* hostName = host.empty() ? nullptr : host.c_str();
  const char* databaseName = database.empty() ? nullptr : database.c_str();
  const auto opening = std::chrono::steady_clock::now();
  if (options.ended) {
    // The open waits in slices, the statements after it as usual.
    mysql_options(mysql.get(), MYSQL_OPT_NONBLOCK, nullptr);
    bool timedOut = false;
    if (!ConnectEndable(mysql.get(), hostName, user.c_str(), password.c_str(), databaseName, port, *options.ended,
                        timedOut)) {
      if (options.ended->load()) FailAway(mysql.get(), kErrUnspecified);
      Fail(mysql.get(), kErrUnspecified, timedOut);
    }
  } else if (!mysql_real_connect(mysql.get(), hostName, user.c_str(), password.c_str(), databaseName, port, nullptr,
                                 CLIENT_FOUND_ROWS)) {
    // The handshake's reads wait as the connect does, or as a read does.
    Fail(mysql.get(), kErrUnspecified, WaitedItsTimeOut(opening, std::min(connectTimeout, readTimeout)));
  }
  KeepAlive(mysql.get(), readTimeout);
  auto backend = std::make_unique<MariaDbBackend>(std::move(mysql), readTimeout);
  if (options.commandTimeout > 0) backend->SetCommandTimeout(options.commandTimeout);
  return backend;
}

}  // namespace db::mariadb
