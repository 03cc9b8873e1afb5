#include "dal/broker/broker_steps.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "dal/entity/persistent_object.h"

namespace korm::dal::broker_detail {

namespace {

constexpr char kMask[] = "******";

[[noreturn]] void RaiseNotSet(std::string_view what) {
  com::Raise(com::kErrObjectNotSet, "KormDal.CPersistenceBroker",
             com::RuntimeErrorText(com::kErrObjectNotSet) + ": " + std::string(what));
}

bool IsPasswordName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("password") != std::string::npos || lower.find("pwd") != std::string::npos;
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  if (what.empty()) return;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size())) {
    text.replace(pos, what.size(), with);
  }
}

}  // namespace

CClassMap& RequireClassMap(IPersistentObject& obj) {
  const ClassMapRef cm = obj.ClassMap();
  if (!cm) RaiseNotSet("class map");
  // The object holds its class map for as long as the operation runs.
  return *cm;
}

IDBHelper& RequireHelper(CClassMap& cm) {
  const DBHelperRef& helper = cm.DBHelper();
  if (!helper) RaiseNotSet("database helper of " + cm.DatabaseName);
  return *helper;
}

RelationalDatabaseRef RequireDatabase(IDBHelper& helper) {
  RelationalDatabaseRef database = helper.Database();
  if (!database) RaiseNotSet("database");
  return database;
}

int32_t RunCounted(IDBHelper& helper, const std::string& sql, const db::ConnectionRef& conn) {
  int32_t affected = 0;
  helper.executeOtherSql(sql, affected, conn);
  return affected;
}

void Undo(const RelationalDatabaseRef& database, bool& bBeginTrans, bool& bOpenConnection) noexcept {
  if (!database) return;
  // Whatever fails here (memory that ran out included), closing the
  // session ends what is left of its transaction.
  try {
    database->Rollback(bBeginTrans);
  } catch (...) {
  }
  try {
    database->CloseConnection(bOpenConnection);
  } catch (...) {
  }
}

std::string Redacted(CClassMap& cm, IPersistentObject& obj, std::string text) {
  const AttributeMapDictionaryRef& attributes = cm.HashedAttributeMaps();
  if (!attributes) return text;
  for (const auto& [name, attr] : *attributes) {
    if (!attr || (attr->LogChanged != 2 && !IsPasswordName(name))) continue;
    std::string value;
    try {
      value = obj.getValueByAttribute(name).ToString();
    } catch (const com::ComError&) {
      continue;
    }
    if (value.empty()) continue;
    // As a literal first (statements), then as it stands (provider texts).
    ReplaceAll(text, cm.getValueForRelationalDatabase(value, attr->DBType), std::string("'") + kMask + "'");
    ReplaceAll(text, value, kMask);
  }
  return text;
}

com::ComError Redacted(CClassMap& cm, IPersistentObject& obj, const com::ComError& e) {
  return com::ComError(e.Number(), e.Source(), Redacted(cm, obj, e.Description()));
}

}  // namespace korm::dal::broker_detail
