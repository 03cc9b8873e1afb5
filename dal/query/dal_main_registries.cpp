// The query and statistics registries of clsDalMain.
#include "common/user.h"
#include "dal/dal_main.h"
#include "dal/query/query_dialect.h"
#include "dal/query/statistics.h"
#include "dal/query/text_rules.h"
#include "dal/state/library_state.h"
#include "platform/com/error.h"

namespace korm::dal {
namespace {

// A text as a quoted value inside a recordset filter.
std::string FilterText(const std::string& value) {
  std::string quoted = value;
  ReplaceAllIn(quoted, "'", "''");
  return "'" + quoted + "'";
}

std::shared_ptr<clsUser> CurrentUser() {
  const CommonMainRef& context = ThreadState().g_clsCommon;
  return context ? context->g_User : nullptr;
}

DBHelperPtr DefaultHelper(const char* source) {
  const DBHelperPtr helper = AsDBHelper(ThreadState().g_DefaultDBHelper);
  if (!helper) com::Raise(com::kErrObjectNotSet, source);
  return helper;
}

QueryRef QueryOf(const com::DictionaryRef& dic, const std::string& id) {
  if (!dic) com::Raise(com::kErrObjectNotSet, "KormDal.clsDalMain");
  return std::dynamic_pointer_cast<clsQuery>(dic->Item(com::Variant(id)).ToObject());
}

std::string RowID(const db::Recordset& rs) { return rs.Fields().Item("ID").Value().ToString(); }

// A StatisticsT filled from the current row, with no recorded changes.
StatisticsTRef StatisticsFromRow(const ClassMapRef& cm, const db::Recordset& rs) {
  auto st = std::dynamic_pointer_cast<StatisticsT>(cm->GenerateModel());
  if (!st) com::Raise(com::kErrTypeMismatch, "KormDal.clsDalMain.InitStatisticsMap");
  cm->retrieveObject(*st, rs);
  st->SetChangedFields(nullptr);
  return st;
}

com::DictionaryRef NullIfEmpty(com::DictionaryRef dic) { return dic && dic->Count() > 0 ? dic : nullptr; }

com::Variant ItemOf(const com::DictionaryRef& dic) { return dic ? com::Variant(dic) : com::Variant(com::ObjectRef()); }

}  // namespace

bool clsDalMain::HasPrivilage(const std::string& privilage, const std::string& createdBy) const {
  const auto user = CurrentUser();
  if (!user) return false;
  if (privilage == "$CreatedBy$") return createdBy == user->ID;
  return user->HasPrivilage(privilage);
}

bool clsDalMain::HasQueryPrivilage(const clsQuery& tmpQuery) const {
  return HasPrivilage(tmpQuery.Privilage, tmpQuery.CreatedBy);
}

bool clsDalMain::HasStatisticsPrivilage(const StatisticsT& st) const {
  return HasPrivilage(st.Privilage(), st.CreatedBy());
}

com::DictionaryRef clsDalMain::QueryMap() {
  if (!queryMap_) InitQueryMap();
  return queryMap_;
}

com::DictionaryRef clsDalMain::QueryDic() {
  if (!queryDic_) InitQueryMap();
  return queryDic_;
}

com::DictionaryRef clsDalMain::SearchDic() {
  if (!searchDic_) InitQueryMap();
  return searchDic_;
}

void clsDalMain::InitQueryMap() {
  queryMap_ = com::Dictionary::Create();
  queryDic_ = com::Dictionary::Create();
  searchDic_ = com::Dictionary::Create();
  const auto user = CurrentUser();
  if (!user) return;
  const DBHelperPtr helper = DefaultHelper("KormDal.clsDalMain.InitQueryMap");
  const auto q = helper->executeQuerySql("SELECT * FROM Query");
  const auto c = helper->executeQuerySql("SELECT * FROM QueryConfig");
  for (; !q->Eof(); q->MoveNext()) {
    auto query = std::make_shared<clsQuery>();
    query->InitFromField(*q);
    c->SetFilter("(QueryID = " + FilterText(query->ID) + ") AND (SystemUserID = " + FilterText(user->ID) + ")");
    if (!c->Eof()) {
      query->ParseSearchXml(c->Fields().Item("SearchXml").Value().IsNull()
                                ? std::string()
                                : c->Fields().Item("SearchXml").Value().ToString());
      query->ParseLayoutXml(c->Fields().Item("LayoutXml").Value().IsNull()
                                ? std::string()
                                : c->Fields().Item("LayoutXml").Value().ToString());
    }
    queryDic_->Add(com::Variant(query->ID), query);
  }
  c->Close();
  const auto clone = q->Clone();

  q->SetFilter("(ParentID = NULL) AND (QueryType = " + std::to_string(QTMain) + ")");
  q->SetSort("OrderNum, Name");
  for (; !q->Eof(); q->MoveNext()) {
    const QueryRef query = QueryOf(queryDic_, RowID(*q));
    if (HasQueryPrivilage(*query)) queryMap_->Add(query, ItemOf(GetChildDic(*clone, *query)));
  }
  q->SetFilter("(ParentID = NULL) AND (QueryType = " + std::to_string(QTPublic) + ")");
  q->SetSort("OrderNum, Name");
  for (; !q->Eof(); q->MoveNext()) {
    const QueryRef query = QueryOf(queryDic_, RowID(*q));
    if (HasQueryPrivilage(*query)) searchDic_->Add(query, com::Variant(com::ObjectRef()));
  }
  q->Close();
}

com::DictionaryRef clsDalMain::GetChildDic(db::Recordset& rs, const clsQuery& parQuery) {
  rs.SetFilter("(ParentID = " + FilterText(parQuery.ID) + ") AND (QueryType = " + std::to_string(QTMain) + ")");
  rs.SetSort("OrderNum, Name");
  if (rs.RecordCount() <= 0) return nullptr;
  auto result = com::Dictionary::Create();
  const auto clone = rs.Clone();
  for (; !rs.Eof(); rs.MoveNext()) {
    const QueryRef query = QueryOf(queryDic_, RowID(rs));
    if (HasQueryPrivilage(*query)) result->Add(query, ItemOf(GetChildDic(*clone, *query)));
  }
  return NullIfEmpty(result);
}

bool clsDalMain::AddtoQueryDic(const std::string& strKey) {
  const char* source = "KormDal.clsDalMain.AddtoQueryDic";
  if (!queryDic_) com::Raise(com::kErrObjectNotSet, source);
  const DBHelperPtr helper = DefaultHelper(source);
  // The ID comes from the host: it reaches the SQL only as a literal.
  const auto rs =
      helper->executeQuerySql("SELECT * FROM Query WHERE ID = " + helper->getValueFor(com::Variant(strKey)));
  if (!rs || rs->State() != db::kStateOpen || rs->Eof()) return false;
  auto query = std::make_shared<clsQuery>();
  query->InitFromField(*rs);
  queryDic_->Add(com::Variant(query->ID), query);

  const com::Variant* parentItem = queryDic_->Find(com::Variant(query->ParentID));
  if (!parentItem) com::Raise(com::kErrSubscriptOutOfRange, source);
  const auto parent = std::dynamic_pointer_cast<clsQuery>(parentItem->ToObject());
  com::DictionaryRef level;
  if (!parent || !InQueryDic(queryMap_, parent->ID, &level) || !level) com::Raise(com::kErrSubscriptOutOfRange, source);
  com::Variant& children = level->Item(parent);
  auto dic = children.IsObject() ? std::dynamic_pointer_cast<com::Dictionary>(children.ToObject()) : nullptr;
  if (!dic) {
    dic = com::Dictionary::Create();
    children = com::Variant(dic);
  }
  dic->Add(query, com::Variant(com::ObjectRef()));
  return true;
}

bool clsDalMain::InQueryDic(const com::DictionaryRef& Dic, const std::string& strKey, com::DictionaryRef* parDic) {
  if (!Dic) return false;
  for (const auto& entry : *Dic) {
    const auto query = std::dynamic_pointer_cast<clsQuery>(entry.key.ToObject());
    if (query && query->ID == strKey) {
      if (parDic) *parDic = Dic;
      return true;
    }
    const auto child =
        entry.item.IsObject() ? std::dynamic_pointer_cast<com::Dictionary>(entry.item.ToObject()) : nullptr;
    if (InQueryDic(child, strKey, parDic)) return true;
  }
  return false;
}

com::DictionaryRef clsDalMain::BuildQueryDicBelow(const std::string& strID, std::set<std::string>& ancestors) {
  // A stored query that is its own ancestor would recurse without end.
  if (!ancestors.insert(strID).second)
    com::Raise(com::kErrInvalidArgument, "KormDal.clsDalMain.BuildQueryDic",
               "The query \"" + strID + "\" is its own ancestor");
  com::DictionaryRef result;
  for (const auto& entry : *queryDic_) {
    const auto query = std::dynamic_pointer_cast<clsQuery>(entry.item.ToObject());
    if (!query || query->ParentID != strID) continue;
    if (!result) result = com::Dictionary::Create();
    result->Add(query, ItemOf(BuildQueryDicBelow(query->ID, ancestors)));
  }
  ancestors.erase(strID);
  return result;
}

com::DictionaryRef clsDalMain::BuildQueryDic(const std::string& strID, bool bIncludeRoot) {
  if (!queryDic_) com::Raise(com::kErrObjectNotSet, "KormDal.clsDalMain.BuildQueryDic");
  std::set<std::string> ancestors;
  com::DictionaryRef result = BuildQueryDicBelow(strID, ancestors);
  if (!bIncludeRoot) return result;
  // An ID that is not in QueryDic has no root: the subtree alone, and
  // QueryDic stays as it was.
  const com::Variant* root = queryDic_->Find(com::Variant(strID));
  if (!root) return result;
  auto single = com::Dictionary::Create();
  single->Add(*root, ItemOf(result));
  return single;
}

com::DictionaryRef clsDalMain::StatisticsDic() {
  if (!statisticsDic_) InitStatisticsMap();
  return statisticsDic_;
}

com::DictionaryRef clsDalMain::StatisticsMap() {
  if (!statisticsMap_) InitStatisticsMap();
  return statisticsMap_;
}

void clsDalMain::InitStatisticsMap() {
  statisticsMap_ = com::Dictionary::Create();
  statisticsDic_ = com::Dictionary::Create();
  if (!CurrentUser()) return;
  const DBHelperPtr helper = DefaultHelper("KormDal.clsDalMain.InitStatisticsMap");
  const ClassMapRef cm = helper->GetClassMapByEntityName("StatisticsT");
  if (!cm) com::Raise(com::kErrObjectNotSet, "KormDal.clsDalMain.InitStatisticsMap");
  const auto rs = helper->executeQuerySql("SELECT * FROM " + cm->TableName);
  for (; !rs->Eof(); rs->MoveNext()) {
    auto statistics = std::make_shared<clsStatistics>();
    statistics->InitFromEnt(StatisticsFromRow(cm, *rs));
    statisticsDic_->Add(com::Variant(RowID(*rs)), statistics);
  }
  const auto clone = rs->Clone();
  rs->SetFilter("(ParentID = NULL)");
  rs->SetSort("OrderNum, Name");
  for (; !rs->Eof(); rs->MoveNext()) {
    const StatisticsTRef st = StatisticsFromRow(cm, *rs);
    if (!HasStatisticsPrivilage(*st)) continue;
    auto statistics = std::make_shared<clsStatistics>();
    statistics->InitFromEnt(st);
    const com::Variant fromName(st->FromName());
    com::DictionaryRef group;
    if (const com::Variant* found = statisticsMap_->Find(fromName)) {
      group = std::dynamic_pointer_cast<com::Dictionary>(found->ToObject());
    } else {
      group = com::Dictionary::Create();
      statisticsMap_->Add(fromName, group);
    }
    group->Add(statistics, ItemOf(GetStatisticsChildDic(cm, *clone, *st)));
  }
  rs->Close();
}

com::DictionaryRef clsDalMain::GetStatisticsChildDic(const ClassMapRef& cm, db::Recordset& rs,
                                                     const StatisticsT& parST) {
  rs.SetFilter("(ParentID = " + FilterText(parST.ID()) + ")");
  rs.SetSort("OrderNum, Name");
  if (rs.RecordCount() <= 0) return nullptr;
  auto result = com::Dictionary::Create();
  const auto clone = rs.Clone();
  for (; !rs.Eof(); rs.MoveNext()) {
    const StatisticsTRef st = StatisticsFromRow(cm, rs);
    auto statistics = std::make_shared<clsStatistics>();
    statistics->InitFromEnt(st);
    if (HasStatisticsPrivilage(*st)) result->Add(statistics, ItemOf(GetStatisticsChildDic(cm, *clone, *st)));
  }
  return NullIfEmpty(result);
}

}  // namespace korm::dal
