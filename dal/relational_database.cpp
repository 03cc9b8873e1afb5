#include "dal/relational_database.h"

#include <optional>

#include "dal/sql_literal.h"
#include "platform/com/error.h"

namespace korm::dal {
namespace {

// A time-out text that reads as a number, as whole seconds; nullopt for any
// other text. Beyond the 32-bit range: overflow error.
std::optional<int32_t> TimeoutSeconds(const std::string& text) {
  double seconds;
  if (text.empty() || !com::ParseNumber(text, seconds)) return std::nullopt;
  return com::Variant(seconds).ToInt32();
}

}  // namespace

CRelationalDatabase::CRelationalDatabase() : connection_(std::make_shared<db::Connection>()) {
  // Every outermost operation opens and closes the connection: on a server,
  // the thread keeps the session between them (SessionKeeper), so a
  // thread's work costs one login, not one per operation. The session holds
  // nothing past a close: a named lock taken on it is given back first.
  connection_->SetKeepServerSession(true);
}

CRelationalDatabase::~CRelationalDatabase() {
  try {
    bool owner = true;
    CRelationalDatabase::CloseConnection(owner);
  } catch (...) {
    // The connection's own end closes what is left.
  }
}

bool CRelationalDatabase::InTrans() const { return inTrans_ && connection_->State() != db::kStateClosed; }

bool CRelationalDatabase::BeginTrans() {
  if (InTrans()) return false;
  connection_->BeginTrans();
  inTrans_ = true;
  return true;
}

void CRelationalDatabase::Commit(bool& bBeginTrans) {
  if (!bBeginTrans || !InTrans()) return;
  connection_->CommitTrans();
  inTrans_ = false;
  bBeginTrans = false;
}

void CRelationalDatabase::Rollback(bool& bBeginTrans) {
  if (!bBeginTrans || !InTrans()) return;
  try {
    connection_->RollbackTrans();
  } catch (...) {
    // The session's transaction state is unknown now (the engine may have
    // ended it already). Closing the session ends whatever is left, so no
    // later work joins a transaction that nobody commits.
    inTrans_ = false;
    bBeginTrans = false;
    connection_->Close();
    throw;
  }
  inTrans_ = false;
  bBeginTrans = false;
}

bool CRelationalDatabase::OpenConnection(db::ConnectionRef* conn) {
  bool opened = false;
  if (connection_->State() == db::kStateClosed) {
    // Both time-outs are read before anything is opened.
    const std::optional<int32_t> connectSeconds = TimeoutSeconds(connectionTimeout_);
    const std::optional<int32_t> commandSeconds = TimeoutSeconds(commandTimeout_);
    if (connectSeconds) connection_->SetConnectionTimeout(*connectSeconds);
    if (commandSeconds) connection_->SetCommandTimeout(*commandSeconds);
    connection_->Open(connStr_);
    inTrans_ = false;
    opened = true;
  }
  if (conn) *conn = connection_;
  return opened;
}

void CRelationalDatabase::CloseConnection(bool& bOpenConnection) {
  if (!bOpenConnection || connection_->State() == db::kStateClosed) return;
  bool own = true;
  CRelationalDatabase::Rollback(own);
  connection_->Close();
  inTrans_ = false;
  bOpenConnection = false;
}

void CRelationalDatabase::Init(const com::Dictionary&) {}

std::string CRelationalDatabase::getValueFor(const com::Variant&, int32_t) { return {}; }

std::string CRelationalDatabase::getProperty(std::string_view) { return {}; }

std::string CRelationalDatabase::getClauseStringIsNull(std::string_view strColumnName, std::string_view strVal) {
  return "ISNULL(" + std::string(strColumnName) + "," + QuoteSqlText(strVal) + ")";
}

std::string CRelationalDatabase::getFullyQualifiedName(std::string_view tableName, std::string_view columnName) {
  return getSafeName(tableName) + "." + getSafeName(columnName);
}

std::string CRelationalDatabase::getClauseSubString(std::string_view strColumnName, int32_t lngStart,
                                                    int32_t lngNum) {
  return "SUBSTRING(" + std::string(strColumnName) + "," + std::to_string(lngStart) + "," + std::to_string(lngNum) +
         ")";
}

std::string CRelationalDatabase::getFormatDateColumn(std::string_view strColumnName, int32_t) {
  return std::string(strColumnName);
}

std::string CRelationalDatabase::getPagingClause(int32_t, int32_t) { return {}; }

std::string ReadParameter(const com::Dictionary& properties, std::string_view name) {
  const com::Variant* value = properties.Find(com::Variant(name));
  if (!value || value->IsNull()) return {};
  return value->ToString();
}

}  // namespace korm::dal
