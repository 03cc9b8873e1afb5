// The duplicate rule applied to every row of a result list.

#include <string>
#include <vector>

#include "bll/bll_main.h"
#include "bll/bll_state.h"
#include "common/date_time.h"
#include "common/log_level.h"
#include "dal/db_type.h"
#include "platform/com/error.h"
#include "platform/text/number_fold.h"

namespace brivo {

namespace {

constexpr const char* kProject = "BrivoBll";

// The CaseInfo column that a number type (IPNOTypeEnum) names; nullptr for
// any other value.
const char* KeyColumn(int32_t lngType) {
  switch (static_cast<IPNOTypeEnum>(lngType)) {
    case IPNOTypeEnum::intIPNO: return "IPNO";
    case IPNOTypeEnum::IntAppNO: return "AppNO";
    case IPNOTypeEnum::IntPubNO: return "PubNO";
    case IPNOTypeEnum::intRegNO: return "RegNO";
  }
  return nullptr;
}

std::shared_ptr<CaseInfo> AsCase(const com::ObjectRef& object) {
  auto result = std::dynamic_pointer_cast<CaseInfo>(object);
  if (!result) com::Raise(com::kErrTypeMismatch, "BrivoBll.clsBllMain.CheckIPExist");
  return result;
}

}  // namespace

int32_t clsBllMain::CheckIPExist(const std::string& strKey, int32_t lngSiteID, int32_t lngSkipExist,
                                 std::shared_ptr<CaseInfo>& tmpP, int32_t lngType, int32_t lngSameInOtherSite) {
  // A number pasted with a no-break space, full-width letters or a
  // zero-width space is the number stored without them.
  const std::string key = text::FoldNumber(strKey);
  if (key.empty()) return 0;
  ++g_CurNum;
  const char* column = KeyColumn(lngType);
  if (column == nullptr) return 0;

  BllState& state = ThreadBllState();
  korm::clsCommonMain& common = RequireCommon();
  if (!state.g_CaseInfoCM || !state.g_CaseInfoDB) com::Raise(com::kErrObjectNotSet, "BrivoBll.clsBllMain.CheckIPExist");
  korm::dal::clsDBHelper& helper = *state.g_CaseInfoDB;
  const std::string site = std::to_string(lngSiteID);

  // One patent's number is spelt many ways ("7,654,321", "7654321";
  // "CN201010123456.7", "201010123456"): the database picks the rows that
  // hold the key's digits in their order, whatever stands between them, and
  // of those the rows whose number is the patent's are the matches. A key
  // without a digit compares as the text is, letter case aside, as the
  // servers' usual collations compare it.
  const std::string patent = PatentKey(key, lngSiteID, lngType);
  std::string digits;
  for (const char c : patent) {
    if (c >= '0' && c <= '9' && (c != '0' || !digits.empty())) digits += c;
  }
  std::string where;
  if (digits.empty()) {
    where = "UPPER(" + std::string(column) + ")=UPPER(" +
            helper.getValueFor(com::Variant(key), korm::dal::DbTString) + ")";
  } else {
    std::string pattern = "%";
    for (const char c : digits) pattern += std::string(1, c) + "%";
    where = std::string(column) + " LIKE '" + pattern + "'";
  }
  if (lngSameInOtherSite == intCreate) where += " AND SiteID = " + site;
  const com::DictionaryRef candidates = helper.GetPersistentObjectDic(state.g_CaseInfoCM->Name, where);
  std::vector<std::shared_ptr<CaseInfo>> rows;
  if (candidates) {
    for (const auto& entry : *candidates) {
      auto row = AsCase(entry.item.ToObject());
      const int32_t rowSite = com::Variant(row->SiteID()).ToInt32();
      if (PatentKey(row->GetProperty(column).ToString(), rowSite, lngType) == patent) rows.push_back(std::move(row));
    }
  }
  const std::size_t count = rows.size();

  int32_t result = intCreate;
  if (count > 0) {
    bool found = false;
    for (const auto& row : rows) {
      tmpP = row;
      if (tmpP->SiteID() == site) {
        found = true;
        break;
      }
    }
    if (found) {
      result = lngSkipExist;
    } else {
      tmpP = rows.front();
      result = lngSameInOtherSite;
    }
  }

  if (count > 1 && common.CanLog(korm::llWarning)) {
    common.WriteLog(common.GetErrString1("CaseInfo Repeat: Count: " + std::to_string(count) +
                                             " CurNum:" + std::to_string(g_CurNum) + ";Key:" + key +
                                             ";SiteID:" + site,
                                         "CheckIPExist", "clsBllMain"),
                    kProject, false);
  }

  switch (result) {
    case intCreate: {
      tmpP = AsCase(state.g_CaseInfoCM->GenerateObj());
      tmpP->SetProperty(column, com::Variant(key));
      tmpP->SetSiteID(site);
      break;
    }
    case ireSkip:
      if (common.CanLog(korm::llInf)) {
        common.WriteLog(korm::GeneralDate(korm::Now()) + "CheckIPExist:CurNum:" + std::to_string(g_CurNum) +
                            "; Skip Exist CaseInfo; CaseInfo: Key:" + key + ";SiteID:" + site,
                        kProject, false);
      }
      break;
    case ireUpdate:
      tmpP->SetSiteID(site);
      break;
    default:
      break;
  }
  return result;
}

}  // namespace brivo
