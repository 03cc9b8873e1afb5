#pragma once
// A database connection in the manner of the component world's data access
// objects: mode, state, time-outs, open by connection string, one level of
// transactions, statements with the count of changed rows, and the list of
// the provider's errors from the last failure. One connection is used on one
// thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/backend.h"
#include "platform/db/errors.h"
#include "platform/db/row_set.h"

namespace db {

enum ObjectState : int32_t { kStateClosed = 0, kStateOpen = 1 };
enum ConnectMode : int32_t { kModeUnknown = 0, kModeShareDenyNone = 16 };

// The provider errors of the connection's last failure.
class Errors {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // Zero-based; error kErrItemNotFound out of range.
  const Error& Item(int32_t index) const;
  void Clear() { items_.clear(); }

 private:
  friend class Connection;
  std::vector<Error> items_;
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Share mode; set before opening.
  int32_t Mode() const { return mode_; }
  void SetMode(int32_t mode);
  int32_t State() const { return backend_ ? kStateOpen : kStateClosed; }
  // Seconds; 0 waits without limit. The connection time-out is set before
  // opening; the command time-out at any time.
  int32_t ConnectionTimeout() const { return connectionTimeout_; }
  void SetConnectionTimeout(int32_t seconds);
  int32_t CommandTimeout() const { return commandTimeout_; }
  void SetCommandTimeout(int32_t seconds);
  const std::string& ConnectionString() const { return connectionString_; }

  // Whether a database server's session stays open past Close for the
  // thread's next open of the same server (SessionKeeper), set before
  // opening. Only for a connection whose session holds nothing past Close:
  // no named lock, nothing another open must not find.
  void SetKeepServerSession(bool keep) { keepServerSession_ = keep; }
  // Whether the latest Open took a session the thread kept, so that nothing
  // reached the server to open it.
  bool SessionTaken() const { return taken_; }

  // Opens synchronously; a user name or password given here is added to the
  // connection string's own. A refusal raises the provider's first error.
  void Open(std::string_view connectionString, std::string_view userId = {}, std::string_view password = {},
            int32_t options = -1);
  // Closes; an open transaction is rolled back. While the thread keeps its
  // sessions (SessionKeeper), a SQLite file's session stays open for the
  // thread's next open of the file, and so does a server's session where
  // it is to be kept and nothing it met says it is broken.
  void Close();

  // One level: a second BeginTrans raises kErrTransactionOpen. Returns 1.
  int32_t BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  bool InTransaction() const { return inTransaction_; }

  // Runs a statement; rows it returns are dropped. recordsAffected receives
  // the count of rows the statement changed (-1 when it returned rows).
  void Execute(std::string_view commandText, int32_t* recordsAffected = nullptr, int32_t options = -1);

  db::Errors& Errors() { return errors_; }

 private:
  friend class Recordset;
  std::shared_ptr<const RowSet> Query(std::string_view commandText);
  Backend& Session();
  // Runs one call of the session as a call on its server (server_wait.h).
  template <class F>
  auto OnServer(Backend& backend, F&& call);
  // OnServer on the open session. A kept session that the first call finds
  // gone is opened anew and the call made once more, where repeatable says
  // of the failure that running the call again cannot do its work twice.
  template <class F, class R>
  auto OnSession(F&& call, R&& repeatable);
  [[noreturn]] void RaiseProviderError(const ProviderError& error);

  int32_t mode_ = kModeUnknown;
  int32_t connectionTimeout_ = 15;
  int32_t commandTimeout_ = 30;
  std::string connectionString_;
  std::unique_ptr<Backend> backend_;
  bool keepServerSession_ = false;
  // Under which the session may outlive Close (session_keeper.h).
  std::string keepKey_;
  // What the open was asked, for a kept session opened anew.
  std::string openedText_;
  OpenOptions openedOptions_;
  // The session was taken from the thread's keeper, and no call has found
  // its server there yet.
  bool taken_ = false;
  bool proven_ = false;
  // A call found the session's server gone, or left its transaction
  // unknown: the session is not kept.
  bool broken_ = false;
  // The server the session talks to ("host:port"); empty for an embedded file.
  std::string server_;
  bool inTransaction_ = false;
  db::Errors errors_;
};

using ConnectionRef = std::shared_ptr<Connection>;

}  // namespace db
