#pragma once
// CMySqlDatabase: a MySQL or MariaDB server. It works without transactions
// (every statement takes effect when it runs), so the ownership protocol
// comes down to connection ownership. The session talks utf8mb4 and reads
// backslashes in literals as plain characters (platform/db sets the mode),
// so a literal with its quotes doubled is safe.

#include <string>

#include "dal/relational_database.h"

namespace korm::dal {

class CMySqlDatabase : public CRelationalDatabase {
 public:
  std::string TypeName() const override { return "CMySqlDatabase"; }

  std::string CRelationalDatabase_getClauseSubString(std::string_view strColumnName, int32_t lngStart,
                                                     int32_t lngNum) {
    return getClauseSubString(strColumnName, lngStart, lngNum);
  }

  // Builds the connection string when ConnStr is empty, opens, and on the
  // call that opened sets the session's character set.
  bool OpenConnection(db::ConnectionRef* conn = nullptr) override;
  // Always False: no transaction is begun.
  bool BeginTrans() override { return false; }
  // Do nothing, whatever the flag; the flag is left as it is.
  void Commit(bool&) override {}
  void Rollback(bool&) override {}
  // provider, serverName, portNumber, option, databaseName, userName,
  // password, ConnectionTimeout, CommandTimeout.
  void Init(const com::Dictionary& properties) override;
  std::string getCurrentDateTimeString() override { return "Now()"; }
  std::string getValueFor(const com::Variant& tempValue, int32_t DBType = DbTUnknow) override;
  // "serverName", "userName", "password"; empty text for any other name.
  std::string getProperty(std::string_view strName) override;
  std::string getSafeName(std::string_view strColumnName) override;
  std::string getFullyQualifiedName(std::string_view tableName, std::string_view columnName) override;
  // The server's advisory locks, held by the session; strName must be a
  // plain word (it is written into the statement as it stands).
  std::string getNamedLockSql(std::string_view strName, int32_t lngSeconds) override;
  std::string getNamedUnlockSql(std::string_view strName) override;
  std::string getLockWaitBoundSql(std::string_view strSql, int32_t lngSeconds) override;

  // The connection string that OpenConnection stores when ConnStr is empty.
  std::string BuildConnectionString() const;
  // The statement run on each opening of the connection.
  static constexpr const char* kSetNames = "SET NAMES utf8mb4";

 private:
  std::string provider_, serverName_, portNumber_, option_, databaseName_, userName_, password_;
};

}  // namespace korm::dal
