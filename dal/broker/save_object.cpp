// saveObject: the system columns, then the change-log row and the INSERT or
// UPDATE in one transaction.
//
// The save owns the connection and the transaction from before it reads the
// clock and the highest OrderNum of the group until it has written the row,
// so two savers cannot take the same number; where the database has no
// transactions, a server lock per table and group does the same. Inside a
// caller's transaction it joins and leaves commit and rollback to the caller.

#include <optional>
#include <string>

#include "common/date_time.h"
#include "common/user.h"
#include "dal/broker/broker_steps.h"
#include "dal/broker/order_num_lock.h"
#include "dal/broker/persistence_broker.h"
#include "dal/broker/update_condition.h"
#include "dal/entity/persistent_object.h"
#include "dal/maps/map_enums.h"
#include "dal/state/error_convention.h"
#include "dal/state/library_state.h"
#include "dal/state/mod_main.h"

namespace korm::dal {

namespace {

constexpr std::string_view kClassName = "CPersistenceBroker";

const CommonMainRef& RequireContext() {
  const CommonMainRef& context = ThreadState().g_clsCommon;
  if (!context) com::Raise(com::kErrObjectNotSet, "KormDal.CPersistenceBroker");
  return context;
}

const std::string& CurrentUserID() {
  const CommonMainRef& context = RequireContext();
  if (!context->g_User) com::Raise(com::kErrObjectNotSet, "KormDal.CPersistenceBroker");
  return context->g_User->ID;
}

// Columns filled on an object's first save.
void FillNewObjectColumns(CClassMap& cm, const AttributeMapDictionary& attributes, IDBHelper& helper,
                          IPersistentObject& obj, const db::ConnectionRef& conn, const std::string& dbTime,
                          OrderNumLock& numberLock) {
  if (const AttributeMapRef id = attributes.Find("ID")) {
    if (obj.getValueByAttribute("ID").ToString().empty() && id->DefaultValue.empty()) {
      obj.setAttributeValue("ID", RequireContext()->GetGUID());
    }
  }
  if (attributes.Exists("OrderNum") && cm.OrderNumMap()) {
    double number = 1;
    const std::string sql = cm.GetMaxOrderNumSql(obj);
    if (!sql.empty()) {
      numberLock.Take(sql, conn);
      const auto rs = helper.executeQuerySql(sql, conn);
      if (rs && !rs->Eof()) {
        const com::Variant& highest = rs->Fields().Item(0).Value();
        if (!highest.IsNull()) number = highest.ToDouble() + 1;
      }
    }
    obj.setAttributeValue("OrderNum", com::Variant(number).ToInt32());
  }
  if (const AttributeMapRef createdBy = attributes.Find("CreatedBy")) {
    if (RequireContext()->AnyBitSet(createdBy->Required, AttrRequiredEnum::System)) {
      obj.setAttributeValue("CreatedBy", CurrentUserID());
    }
  }
  if (attributes.Exists("CreatedOn")) obj.setAttributeValue("CreatedOn", dbTime);
}

// Raises Concurrency for the save: empty becomes 1, a number goes up by one
// unless the save overwrites regardless (PMCover).
void StepConcurrency(IPersistentObject& obj) {
  const std::string current = obj.getValueByAttribute("Concurrency").ToString();
  if (current.empty()) {
    obj.setAttributeValue("Concurrency", static_cast<int16_t>(1));
  } else if (!HasPersMode(obj, PMCover)) {
    obj.setAttributeValue("Concurrency", com::Variant(current).ToDouble() + 1);
  }
}

// Undoes StepConcurrency after a failed save; errors are dropped so that the
// save's own error is reported.
void StepConcurrencyBack(IPersistentObject& obj) noexcept {
  try {
    const std::string current = obj.getValueByAttribute("Concurrency").ToString();
    if (current.empty()) {
      obj.setAttributeValue("Concurrency", std::string());
    } else if (!HasPersMode(obj, PMCover)) {
      obj.setAttributeValue("Concurrency", com::Variant(current).ToDouble() - 1);
    }
  } catch (const com::ComError&) {
  }
}

// Sets a column that every save writes, also when the object holds its value
// already: the row may have been changed by another session since it was
// loaded, and the setter records only a different value.
void SetWrittenColumn(IPersistentObject& obj, std::string_view name, const com::Variant& value) {
  obj.setAttributeValue(name, value);
  com::DictionaryRef changed = obj.ChangedFields();
  if (!changed) {
    changed = com::Dictionary::Create();
    obj.SetChangedFields(changed);
  }
  const com::Variant key{name};
  if (changed->Find(key) == nullptr) changed->Add(key, obj.getValueByAttribute(name));
}

// The debug line of a statement that did not affect exactly one row.
void WriteDebugLine(CClassMap& cm, IPersistentObject& obj, int32_t affected, std::string_view member,
                    const std::string& sql) {
  const CommonMainRef& context = ThreadState().g_clsCommon;
  if (!context || !context->CanLog(llDebug)) return;
  context->WriteLog(GeneralDate(Now()) + ":RecordsAffected:" + std::to_string(affected) + ", " +
                        std::string(member) + ":" + broker_detail::Redacted(cm, obj, sql),
                    std::string_view(), false);
}

}  // namespace

void CPersistenceBroker::saveObject(IPersistentObject& obj) {
  bool concurrencyStepped = false;
  const bool wasPersistent = obj.Persistent();
  RelationalDatabaseRef database;
  bool bOpenConnection = false;
  bool bBeginTrans = false;
  const auto undo = [&] {
    broker_detail::Undo(database, bBeginTrans, bOpenConnection);
    obj.SetPersistent(wasPersistent);
    if (concurrencyStepped) StepConcurrencyBack(obj);
  };
  try {
    CClassMap& cm = broker_detail::RequireClassMap(obj);
    IDBHelper& helper = broker_detail::RequireHelper(cm);
    const AttributeMapDictionaryRef attributes = cm.HashedAttributeMaps();
    if (!attributes) com::Raise(com::kErrObjectNotSet, "KormDal.CPersistenceBroker");
    database = broker_detail::RequireDatabase(helper);
    db::ConnectionRef conn;
    bOpenConnection = database->OpenConnection(&conn);
    bBeginTrans = database->BeginTrans();

    const std::string dbTime = helper.GetDBTime(conn);
    OrderNumLock numberLock(*database, helper);
    if (!obj.Persistent()) FillNewObjectColumns(cm, *attributes, helper, obj, conn, dbTime, numberLock);
    if (attributes->Exists("Concurrency")) {
      StepConcurrency(obj);
      concurrencyStepped = true;
    }
    if (attributes->Exists("ModifiedBy")) SetWrittenColumn(obj, "ModifiedBy", CurrentUserID());
    if (attributes->Exists("ModifiedOn")) SetWrittenColumn(obj, "ModifiedOn", dbTime);

    conn = nullptr;
    savePrivateObject(obj, helper, dbTime);
    numberLock.Release();
    database->Commit(bBeginTrans);
    database->CloseConnection(bOpenConnection);
    if (const com::DictionaryRef changed = obj.ChangedFields()) changed->RemoveAll();
  } catch (const com::ComError& e) {
    undo();
    PassOn(e, "saveObject", kClassName);
  } catch (...) {
    // Memory that ran out mid-save: the transaction must not stay open
    // and hold the base's lock.
    undo();
    throw;
  }
}

void CPersistenceBroker::savePrivateObject(IPersistentObject& obj, IDBHelper& helper, const std::string& dbTime) {
  RelationalDatabaseRef database;
  bool bOpenConnection = false;
  bool bBeginTrans = false;
  CClassMap& cm = broker_detail::RequireClassMap(obj);
  try {
    database = broker_detail::RequireDatabase(helper);
    db::ConnectionRef conn;
    bOpenConnection = database->OpenConnection(&conn);
    bBeginTrans = database->BeginTrans();

    const auto runWrite = [&](const std::string& sql) { return broker_detail::RunCounted(helper, sql, conn); };
    const bool update = obj.Persistent();
    if (cm.LogChanged) {
      const int32_t operation = update ? OperationTypeEnum::Update : OperationTypeEnum::Insert;
      if (const StringBuilderRef log = cm.getLogChangedSqlFor(obj, operation, dbTime)) {
        const std::string sql = log->toString();
        const int32_t affected = runWrite(sql);
        if (affected != 1) {
          WriteDebugLine(cm, obj, affected, "getLogChangedSqlFor", sql);
          RaiseDal(kErrLogChangedFailed, "KormDal.CPersistenceBroker.savePrivateObject");
        }
      }
    }
    if (update) {
      std::string sql = cm.getUpdateSqlFor(obj)->toString();
      // A row the thread may write only while a condition holds carries it.
      if (const std::string condition = UpdateConditionFor(cm.TableName); !condition.empty())
        sql += " " + database->getClauseStringAnd() + " (" + condition + ")";
      const int32_t affected = runWrite(sql);
      if (affected != 1) {
        WriteDebugLine(cm, obj, affected, "getUpdateSqlFor", sql);
        RaiseDal(kErrUpdateFailed, "CPersistenceBroker");
      }
    } else {
      const std::string sql = cm.getInsertSqlFor(obj)->toString();
      const int32_t affected = runWrite(sql);
      if (affected != 1) {
        WriteDebugLine(cm, obj, affected, "getInsertSqlFor", sql);
        RaiseDal(kErrInsertFailed, "KormDal.CPersistenceBroker.savePrivateObject");
      }
    }
    conn = nullptr;
    database->Commit(bBeginTrans);
    database->CloseConnection(bOpenConnection);
    obj.SetPersistent(true);
  } catch (const com::ComError& e) {
    broker_detail::Undo(database, bBeginTrans, bOpenConnection);
    PassOn(broker_detail::Redacted(cm, obj, e), "savePrivateObject", kClassName);
  } catch (...) {
    // Memory that ran out mid-save: the transaction must not stay open
    // and hold the base's lock.
    broker_detail::Undo(database, bBeginTrans, bOpenConnection);
    throw;
  }
}

}  // namespace korm::dal
