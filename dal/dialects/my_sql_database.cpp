#include "dal/dialects/my_sql_database.h"

#include "dal/dialects/names.h"
#include "dal/sql_literal.h"
#include "platform/com/error.h"
#include "platform/db/connection_string.h"

namespace korm::dal {

void CMySqlDatabase::Init(const com::Dictionary& properties) {
  provider_ = ReadParameter(properties, "provider");
  serverName_ = ReadParameter(properties, "serverName");
  portNumber_ = ReadParameter(properties, "portNumber");
  option_ = ReadParameter(properties, "option");
  databaseName_ = ReadParameter(properties, "databaseName");
  userName_ = ReadParameter(properties, "userName");
  password_ = ReadParameter(properties, "password");
  SetConnectionTimeout(ReadParameter(properties, "ConnectionTimeout"));
  SetCommandTimeout(ReadParameter(properties, "CommandTimeout"));
}

std::string CMySqlDatabase::BuildConnectionString() const {
  // Values are braced only when they would otherwise end early.
  using db::QuoteOdbcValue;
  return "Driver=" + db::BraceOdbcValue(provider_.empty() ? "MySQL ODBC 3.51 Driver" : provider_) + ";" +
         "Server=" + QuoteOdbcValue(serverName_) + ";" + "Port=" + QuoteOdbcValue(portNumber_) + ";" +
         "Option=" + QuoteOdbcValue(option_) + ";" + "Stmt=;" + "Database=" + QuoteOdbcValue(databaseName_) + ";" +
         "User Id=" + QuoteOdbcValue(userName_) + ";" + "Password=" + QuoteOdbcValue(password_);
}

bool CMySqlDatabase::OpenConnection(db::ConnectionRef* conn) {
  if (ConnStr().empty()) SetConnStr(BuildConnectionString());
  const bool opened = CRelationalDatabase::OpenConnection(conn);
  // A session the thread kept was set so when it first opened.
  if (!opened || Connection()->SessionTaken()) return opened;
  // The original switched to GBK, which loses every character outside it.
  try {
    Connection()->Execute(kSetNames);
  } catch (...) {
    // A session the server dropped at once (a restart): left open, every
    // later statement of this database would meet it dead.
    try {
      Connection()->Close();
    } catch (const com::ComError&) {
    }
    throw;
  }
  return true;
}

std::string CMySqlDatabase::getValueFor(const com::Variant& tempValue, int32_t) {
  return SqlLiteral(tempValue, DbTUnknow, LiteralStyle{});
}

std::string CMySqlDatabase::getProperty(std::string_view strName) {
  if (strName == "serverName") return serverName_;
  if (strName == "userName") return userName_;
  if (strName == "password") return password_;
  return {};
}

std::string CMySqlDatabase::getSafeName(std::string_view strColumnName) { return MySqlName(strColumnName); }

std::string CMySqlDatabase::getFullyQualifiedName(std::string_view tableName, std::string_view columnName) {
  return getSafeName(tableName) + "." + getSafeName(columnName);
}

std::string CMySqlDatabase::getNamedLockSql(std::string_view strName, int32_t lngSeconds) {
  return "SELECT GET_LOCK('" + std::string(strName) + "', " + std::to_string(lngSeconds) + ")";
}

std::string CMySqlDatabase::getLockWaitBoundSql(std::string_view strSql, int32_t lngSeconds) {
  // Row locks are InnoDB's; a table lock, the global read lock and a
  // metadata lock (an ALTER TABLE waiting) are the server's, bounded apart.
  // Past either bound the server answers ER_LOCK_WAIT_TIMEOUT.
  const std::string seconds = std::to_string(lngSeconds);
  return "SET STATEMENT innodb_lock_wait_timeout=" + seconds + ", lock_wait_timeout=" + seconds + " FOR " +
         std::string(strSql);
}

std::string CMySqlDatabase::getNamedUnlockSql(std::string_view strName) {
  return "SELECT RELEASE_LOCK('" + std::string(strName) + "')";
}

}  // namespace korm::dal
