#pragma once
// CRelationalDatabase: one database of the persistence framework. It holds
// the name, the connection string, the time-outs and exactly one connection,
// and it gives out the SQL vocabulary of its dialect. The dialects derive
// from it and override what they answer differently.
//
// Ownership: OpenConnection answers True only to the call that actually
// opened the connection, BeginTrans only to the call that actually began the
// transaction; CloseConnection, Commit and Rollback act only when handed
// that True. Code written as "open, begin, work, commit, close" therefore
// nests: inner code joins whatever an outer caller holds.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dal/db_type.h"
#include "platform/com/dictionary.h"
#include "platform/com/object.h"
#include "platform/com/variant.h"
#include "platform/db/connection.h"

namespace korm::dal {

class CRelationalDatabase : public com::Object {
 public:
  CRelationalDatabase();
  // Closes as an owner would: an open transaction is rolled back and an
  // open connection closed; errors are dropped.
  ~CRelationalDatabase() override;
  CRelationalDatabase(const CRelationalDatabase&) = delete;
  CRelationalDatabase& operator=(const CRelationalDatabase&) = delete;

  std::string TypeName() const override { return "CRelationalDatabase"; }

  const std::string& Name() const { return name_; }
  void SetName(std::string value) { name_ = std::move(value); }

  std::string getClauseStringAnd() const { return "AND"; }
  std::string getClauseStringAscend() const { return "ASC"; }
  std::string getClauseStringBetween() const { return "BETWEEN"; }
  std::string getClauseStringDelete() const { return "DELETE"; }
  std::string getClauseStringDescend() const { return "DESC"; }
  std::string getClauseStringEqualTo() const { return "="; }
  std::string getClauseStringForUpdate() const { return "FOR UPDATE"; }
  std::string getClauseStringFrom() const { return "FROM"; }
  std::string getClauseStringGroupBy() const { return "GROUP BY"; }
  std::string getClauseStringHaving() const { return "HAVING"; }
  std::string getClauseStringIn() const { return "IN"; }
  std::string getClauseStringInsert() const { return "INSERT INTO"; }
  std::string getClauseStringIs() const { return "IS"; }
  std::string getClauseStringLike() const { return "LIKE"; }
  std::string getClauseStringLimit() const { return "LIMIT"; }
  std::string getClauseStringNot() const { return "NOT"; }
  std::string getClauseStringOr() const { return "OR"; }
  std::string getClauseStringOrderBy() const { return "ORDER BY"; }
  std::string getClauseStringSelect() const { return "SELECT"; }
  std::string getClauseStringSet() const { return "SET"; }
  std::string getClauseStringUpdate() const { return "UPDATE"; }
  std::string getClauseStringValues() const { return "VALUES"; }
  std::string getClauseStringWhere() const { return "WHERE"; }
  // The server's current time as an SQL expression; empty text when the
  // database has none and the local clock stands in.
  virtual std::string getCurrentDateTimeString() { return "GetDate()"; }
  std::string getMatchManyChar() const { return "%"; }
  std::string getMatchOneChar() const { return "_"; }

  const std::string& ConnStr() const { return connStr_; }
  void SetConnStr(std::string value) { connStr_ = std::move(value); }
  // Seconds as text; empty or non-numeric text keeps the connection's default.
  const std::string& ConnectionTimeout() const { return connectionTimeout_; }
  void SetConnectionTimeout(std::string value) { connectionTimeout_ = std::move(value); }
  const std::string& CommandTimeout() const { return commandTimeout_; }
  void SetCommandTimeout(std::string value) { commandTimeout_ = std::move(value); }
  const db::ConnectionRef& Connection() const { return connection_; }

  // True only if this call began a transaction.
  virtual bool BeginTrans();
  // Act when the flag is True and a transaction is open, then clear it.
  virtual void Rollback(bool& bBeginTrans);
  virtual void Commit(bool& bBeginTrans);
  // True only if this call opened the connection; conn (when given)
  // receives the connection either way.
  virtual bool OpenConnection(db::ConnectionRef* conn = nullptr);
  // Closes when the flag is True and the connection is open, rolling back
  // any transaction first, whoever began it; clears the flag.
  virtual void CloseConnection(bool& bOpenConnection);

  // Reads the dialect's parameters (parameter name -> value).
  virtual void Init(const com::Dictionary& properties);
  virtual std::string GetDBMetadataSql() { return {}; }
  // The SQL literal of a value; the base has no literals and gives empty text.
  virtual std::string getValueFor(const com::Variant& tempValue, int32_t DBType = DbTUnknow);
  virtual std::string getProperty(std::string_view strName);
  virtual std::string getSafeName(std::string_view strColumnName) { return std::string(strColumnName); }
  virtual std::string getUnicodeChar() { return {}; }
  virtual std::string getClauseStringIsNull(std::string_view strColumnName, std::string_view strVal);
  // The qualified name of a column of a column map: call with its table name
  // and its column name.
  virtual std::string getFullyQualifiedName(std::string_view tableName, std::string_view columnName);
  virtual std::string getClauseSubString(std::string_view strColumnName, int32_t lngStart, int32_t lngNum);
  // Formats 1 year, 2 year-month, 3 year-month-day; the base leaves the column as it is.
  virtual std::string getFormatDateColumn(std::string_view strColumnName, int32_t lngFormat);

  // Capabilities that callers test instead of the class name.
  // A database in a local file (no server, the local clock as its clock).
  virtual bool IsFileDatabase() const { return false; }
  // The clause appended to a sorted statement to read page lngPageNumber
  // (1 = first) of lngRecordsPerPage rows; empty text when the dialect
  // pages some other way or not at all.
  virtual std::string getPagingClause(int32_t lngRecordsPerPage, int32_t lngPageNumber);
  // Queries that take (waiting up to lngSeconds; the first field is 1 when
  // taken) and give back a lock of this session on the server under
  // strName; empty text where the dialect's own transactions already keep
  // concurrent writers apart.
  virtual std::string getNamedLockSql(std::string_view /*strName*/, int32_t /*lngSeconds*/) { return {}; }
  virtual std::string getNamedUnlockSql(std::string_view /*strName*/) { return {}; }
  // The statement with its wait for rows other sessions hold bounded to
  // lngSeconds (past it the statement fails, db::kErrLockWait, and changes
  // nothing); as it stands where the dialect has no such bound.
  virtual std::string getLockWaitBoundSql(std::string_view strSql, int32_t /*lngSeconds*/) {
    return std::string(strSql);
  }

 protected:
  bool InTrans() const;

 private:
  std::string name_;
  std::string connStr_;
  std::string connectionTimeout_;
  std::string commandTimeout_;
  db::ConnectionRef connection_;
  bool inTrans_ = false;
};

using RelationalDatabaseRef = std::shared_ptr<CRelationalDatabase>;

// Reads one parameter of a dialect: its text, empty when missing.
std::string ReadParameter(const com::Dictionary& properties, std::string_view name);

}  // namespace korm::dal
