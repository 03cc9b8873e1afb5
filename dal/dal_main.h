#pragma once
// clsDalMain: the entry object of the data-access library. A thread creates
// one, calls Init with its context object, the two ProgID prefixes and the
// metadata source, then asks GetDBHelper for the helper of a database
// (as a rule "Default"). The first Init on a thread creates the broker and
// loads the configuration; later ones only replace the context object and
// the prefixes.
//
// The thread's library state is released when the last entry object of the
// thread ends, so ending one entry object does not pull the broker from
// under another that is still in use on the same thread.

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "common/common_main.h"
#include "dal/helper/db_helper.h"
#include "dal/query/query.h"
#include "dal/query/query_entities.h"
#include "platform/com/dictionary.h"
#include "platform/com/object.h"

namespace korm::dal {

class clsDalMain : public com::Object {
 public:
  clsDalMain();
  ~clsDalMain() override;
  clsDalMain(const clsDalMain&) = delete;
  clsDalMain& operator=(const clsDalMain&) = delete;
  std::string TypeName() const override { return "clsDalMain"; }

  // Errors of the load reach the caller; the broker then stays on the
  // thread with what was registered, and is not loaded again.
  void Init(CommonMainRef clsCommon, const std::string& dalProjName, const std::string& bllProjName,
            const std::string& strMetaFile = "");
  // The helper of the named database; nullptr for a name that is not
  // configured; error 91 on a thread without a broker.
  DBHelperPtr GetDBHelper(std::string_view Name = "Default") const;

  // ---- Query and statistics registries (dal/query/dal_main_registries.cpp) ----
  // Built on first read, from table Query and the current user's
  // QueryConfig rows: QueryDic ID -> clsQuery; QueryMap the visible main
  // query tree (clsQuery -> child dictionary or nullptr); SearchDic the
  // visible search roots (clsQuery -> empty item).
  com::DictionaryRef QueryMap();
  com::DictionaryRef QueryDic();
  com::DictionaryRef SearchDic();
  // "$CreatedBy$" admits only the creator; any other key asks the user.
  bool HasQueryPrivilage(const clsQuery& tmpQuery) const;
  // (Re)builds the three query registries.
  void InitQueryMap();
  // The visible main children of parQuery with their subtrees; nullptr
  // when there are none.
  com::DictionaryRef GetChildDic(db::Recordset& rs, const clsQuery& parQuery);
  // Loads one stored query into QueryDic and under its parent in QueryMap;
  // False when no row has that ID.
  bool AddtoQueryDic(const std::string& strKey);
  // Depth-first: the level of Dic whose keys hold the query strKey.
  bool InQueryDic(const com::DictionaryRef& Dic, const std::string& strKey, com::DictionaryRef* parDic = nullptr);
  // The whole subtree below strID in QueryDic order, ignoring privileges.
  com::DictionaryRef BuildQueryDic(const std::string& strID, bool bIncludeRoot = false);

  // The thread's select-condition registry (FieldType -> Operator ->
  // clsSelectCondition), or nullptr when the loader did not fill it.
  com::DictionaryRef SelectConditions() const;

  // Built once per object: StatisticsDic ID -> clsStatistics; StatisticsMap
  // FromName -> (visible root clsStatistics -> child dictionary or nullptr).
  com::DictionaryRef StatisticsDic();
  com::DictionaryRef StatisticsMap();
  bool HasStatisticsPrivilage(const StatisticsT& st) const;
  com::DictionaryRef GetStatisticsChildDic(const ClassMapRef& cm, db::Recordset& rs, const StatisticsT& parST);

  // Version -> script of the upgrade scripts newer than the default
  // database's version, in version order; nullptr when there is no upgrade
  // file.
  com::DictionaryRef GetUpgradeScriptDic();
  // Deletes the upgrade file; never fails. True when no upgrade file is left.
  bool ClearUpgradeScript();

 private:
  void InitStatisticsMap();
  com::DictionaryRef BuildQueryDicBelow(const std::string& strID, std::set<std::string>& ancestors);
  bool HasPrivilage(const std::string& privilage, const std::string& createdBy) const;

  com::DictionaryRef queryMap_;
  com::DictionaryRef queryDic_;
  com::DictionaryRef searchDic_;
  com::DictionaryRef statisticsDic_;
  com::DictionaryRef statisticsMap_;
};

// Registers the library's creatable classes under "KormDal." (database
// dialects, maps, query definitions, the entry object); done once.
void RegisterDalClasses();

}  // namespace korm::dal
