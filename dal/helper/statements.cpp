// The statement, query and clock members: each runs on the given connection
// or on its database's own one, which it opens only when closed and closes
// only when it opened it.

#include <string>

#include "common/date_time.h"
#include "dal/helper/db_helper.h"
#include "dal/helper/helper_errors.h"
#include "dal/state/mod_main.h"
#include "platform/db/date_time.h"
#include "platform/db/server_wait.h"

namespace korm::dal {

namespace {

// The connection a member works on and whether the member opened it.
struct HeldConnection {
  db::ConnectionRef conn;
  bool opened = false;
};

void Acquire(const RelationalDatabaseRef& database, const db::ConnectionRef& outConnection, HeldConnection& held) {
  if (outConnection) {
    held.conn = outConnection;
    return;
  }
  if (!database) com::Raise(com::kErrObjectNotSet, "KormDal.clsDBHelper");
  db::ConnectionRef conn;
  held.opened = database->OpenConnection(&conn);
  // Only a connection the database actually handed back counts as held, so a
  // refused open adds no provider lines to the error text.
  held.conn = std::move(conn);
}

void Release(const RelationalDatabaseRef& database, HeldConnection& held) {
  held.conn = nullptr;
  if (database) database->CloseConnection(held.opened);
}

std::shared_ptr<db::Recordset> OpenStatic(const std::string& sql, const db::ConnectionRef& conn) {
  auto rs = std::make_shared<db::Recordset>();
  rs->SetCursorLocation(db::kUseClient);
  rs->Open(sql, conn, db::kOpenStatic, db::kLockReadOnly, -1);
  rs->SetActiveConnection(nullptr);
  return rs;
}

bool LostWithServer(const db::ConnectionRef& conn) {
  return conn && conn->Errors().Count() > 0 && conn->Errors().Item(0).ServerAway && db::OpensWaitForServer();
}

std::string DateTimeText(const com::Variant& value) {
  if (const com::Date* date = value.Get<com::Date>()) return TimeStamp(*date);
  const std::string text = value.ToString();
  if (const auto parsed = db::ParseDateTime(text)) return TimeStamp(*parsed);
  com::Raise(com::kErrTypeMismatch, "KormDal.clsDBHelper");
}

}  // namespace

// Closes what the member opened, then passes the error on with the statement
// and, when the statement itself failed, the provider's error list.
[[noreturn]] static void FailStatement(const RelationalDatabaseRef& database, const com::ComError& e,
                                       std::string_view member, const std::string& sql, HeldConnection& held) {
  std::string description = helper_detail::DescribeError(e, member);
  description += "\r\n\tSql:" + sql;
  if (held.conn) {
    description += "\r\n\t" + GetResString("Err_FromDatabase") + clsDBHelper::GetDBErrorText(held.conn);
  }
  try {
    Release(database, held);
  } catch (const com::ComError&) {
    // The statement's error is the one the caller needs.
  }
  throw com::ComError(e.Number(), e.Source(), std::move(description));
}

std::shared_ptr<db::Recordset> clsDBHelper::executeQuerySql(const std::string& sqlStr,
                                                            const db::ConnectionRef& outConnection) {
  for (bool again = true;; again = false) {
    HeldConnection held;
    try {
      Acquire(database_, outConnection, held);
      std::shared_ptr<db::Recordset> rs = OpenStatic(sqlStr, held.conn);
      Release(database_, held);
      return rs;
    } catch (const com::ComError& e) {
      // A read on a session of its own that the server dropped (a restart)
      // is read once more during a run, whose open waits for the server.
      if (again && held.opened && LostWithServer(held.conn)) {
        try {
          Release(database_, held);
        } catch (const com::ComError&) {  // the session is gone either way
        }
        continue;
      }
      FailStatement(database_, e, "executeQuerySql", sqlStr, held);
    }
  }
}

bool clsDBHelper::executeOtherSql(const std::string& sqlStr, int32_t& lngRecordsAffected,
                                  const db::ConnectionRef& outConnection) {
  HeldConnection held;
  try {
    Acquire(database_, outConnection, held);
    held.conn->Execute(sqlStr, &lngRecordsAffected, -1);
    Release(database_, held);
    return true;
  } catch (const com::ComError& e) {
    FailStatement(database_, e, "executeOtherSql", sqlStr, held);
  }
}

bool clsDBHelper::executeOtherSql(const std::string& sqlStr, const db::ConnectionRef& outConnection) {
  int32_t affected = 0;
  return executeOtherSql(sqlStr, affected, outConnection);
}

std::string clsDBHelper::GetDBTime(const db::ConnectionRef& outConnection) {
  HeldConnection held;
  std::string sql;
  try {
    if (!database_) com::Raise(com::kErrObjectNotSet, "KormDal.clsDBHelper");
    const std::string expression = database_->getCurrentDateTimeString();
    if (expression.empty()) return TimeStamp(Now());
    sql = "SELECT " + expression;
    Acquire(database_, outConnection, held);
    const auto rs = OpenStatic(sql, held.conn);
    Release(database_, held);
    return DateTimeText(rs->Fields().Item(0).Value());
  } catch (const com::ComError& e) {
    FailStatement(database_, e, "GetDBTime", sql, held);
  }
}

std::string clsDBHelper::GetDBErrorText(const db::ConnectionRef& conn) {
  if (!conn) return {};
  db::Errors& errors = conn->Errors();
  std::string text;
  for (int32_t i = 1; i <= errors.Count(); ++i) {
    const db::Error& item = errors.Item(i - 1);
    text += "\r\n\t" + std::to_string(i) + ": Number:" + std::to_string(item.Number) +
            ";NativeError:" + std::to_string(item.NativeError) + ";Description: " + item.Description +
            ";Source:" + item.Source + ";SQLState:" + item.SQLState;
  }
  errors.Clear();
  return text;
}

std::string clsDBHelper::GetFirstFieldValue(const std::string& strSql) {
  if (strSql.empty()) return {};
  const auto rs = executeQuerySql(strSql);
  std::string value;
  if (rs->RecordCount() > 0) {
    const com::Variant& field = rs->Fields().Item(0).Value();
    if (!field.IsNull()) value = field.ToString();
  }
  rs->Close();
  return value;
}

}  // namespace korm::dal
