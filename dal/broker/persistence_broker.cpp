#include "dal/broker/persistence_broker.h"

#include "dal/broker/broker_steps.h"
#include "dal/entity/persistent_object.h"
#include "dal/maps/map_enums.h"
#include "dal/state/error_convention.h"

namespace korm::dal {

namespace {
constexpr std::string_view kClassName = "CPersistenceBroker";
}

CPersistenceBroker::~CPersistenceBroker() {
  CleanClassMaps();
  classMaps_.Clear();
  databases_.Clear();
  dbHelpers_.Clear();
}

void CPersistenceBroker::CleanClassMaps() {
  for (const auto& entry : classMaps_) {
    if (entry.second) entry.second->Clean();
  }
}

std::shared_ptr<CClassMap> CPersistenceBroker::getClassMap(std::string_view ClassName) {
  return classMaps_.Find(ClassName);
}

RelationalDatabaseRef CPersistenceBroker::getRelationalDatabase(std::string_view Name) { return databases_.Find(Name); }

DBHelperRef CPersistenceBroker::GetDBHelper(std::string_view Name) { return dbHelpers_.Find(Name); }

void CPersistenceBroker::retrieveObject(IPersistentObject& obj) {
  Trapped("retrieveObject", kClassName, [&] {
    CClassMap& cm = broker_detail::RequireClassMap(obj);
    IDBHelper& helper = broker_detail::RequireHelper(cm);
    const std::string sql = cm.getSelectSqlFor(obj)->toString();
    const std::shared_ptr<db::Recordset> rs = helper.executeQuerySql(sql, nullptr);
    if (!rs || rs->Eof()) RaiseDal(kErrSelectFailed, "KormDal.CPersistenceBroker.retrievePrivateObject");
    cm.retrieveObject(obj, *rs);
    if (const com::DictionaryRef changed = obj.ChangedFields()) changed->RemoveAll();
  });
}

void CPersistenceBroker::deleteObject(IPersistentObject& obj) {
  RelationalDatabaseRef database;
  bool bOpenConnection = false;
  bool bBeginTrans = false;
  try {
    CClassMap& cm = broker_detail::RequireClassMap(obj);
    IDBHelper& helper = broker_detail::RequireHelper(cm);
    const std::string dbTime = helper.GetDBTime(nullptr);
    if (!obj.Persistent()) RaiseDal(kErrSavedDeleteContent, "KormDal.CPersistenceBroker.deleteObject");
    database = broker_detail::RequireDatabase(helper);
    db::ConnectionRef conn;
    bOpenConnection = database->OpenConnection(&conn);
    bBeginTrans = database->BeginTrans();
    if (cm.LogChanged) {
      if (const StringBuilderRef log = cm.getLogChangedSqlFor(obj, OperationTypeEnum::HardDelete, dbTime)) {
        if (broker_detail::RunCounted(helper, log->toString(), conn) != 1) {
          RaiseDal(kErrLogChangedFailed, "KormDal.CPersistenceBroker.deletePrivateObject");
        }
      }
    }
    if (broker_detail::RunCounted(helper, cm.getDeleteSqlFor(obj)->toString(), conn) != 1) {
      RaiseDal(kErrHardDeleteFailed, "KormDal.CPersistenceBroker.deletePrivateObject");
    }
    conn = nullptr;
    database->Commit(bBeginTrans);
    database->CloseConnection(bOpenConnection);
    obj.SetPersistent(false);
  } catch (const com::ComError& e) {
    broker_detail::Undo(database, bBeginTrans, bOpenConnection);
    PassOn(e, "deleteObject", kClassName);
  } catch (...) {
    // Memory that ran out mid-write: the transaction must not stay open
    // and hold the base's lock.
    broker_detail::Undo(database, bBeginTrans, bOpenConnection);
    throw;
  }
}

}  // namespace korm::dal
