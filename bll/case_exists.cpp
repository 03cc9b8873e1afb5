// The duplicate rule applied to every row of a result list.

#include <charconv>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "bll/bll_main.h"
#include "bll/case_number_of.h"
#include "bll/bll_state.h"
#include "bll/patent_number.h"
#include "common/date_time.h"
#include "common/log_level.h"
#include "dal/db_type.h"
#include "platform/com/error.h"
#include "platform/text/number_fold.h"
#include "platform/text/utf16.h"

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

// The site number of a row; 0 for text that is none.
int32_t SiteOf(CaseInfo& c) {
  const std::string text = c.SiteID();
  int32_t site = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), site);
  return error == std::errc() && end == text.data() + text.size() ? site : 0;
}

// The places of a patent's number the pre-filter asks for: its last ones,
// which every spelling holds in their order (a Japanese era's year or a
// Korean right's type written otherwise before them).
constexpr std::size_t kFilteredDigits = 6;

// "column LIKE '%d%d...%'": the rows whose column holds the digits in
// their order, whatever stands between them. Zeros are left out: a number
// may be written with fewer ("US2010123456" is "20100123456"). Full-width
// digits, as bases before the fold stored them, are read as their digits.
std::string DigitsIn(korm::dal::clsDBHelper& helper, const char* column, const std::string& digits) {
  std::string read = column;
  for (int d = 0; d <= 9; ++d) {
    // U+FF10 to U+FF19.
    const std::string wide = {static_cast<char>(0xEF), static_cast<char>(0xBC), static_cast<char>(0x90 + d)};
    read = "REPLACE(" + read + "," + helper.getValueFor(com::Variant(wide), korm::dal::DbTString) + ",'" +
           std::to_string(d) + "')";
  }
  std::string pattern = "%";
  for (const char c : digits) {
    if (c != '0') pattern += std::string(1, c) + "%";
  }
  return read + " LIKE '" + pattern + "'";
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
  // hold the key's digits in their order, and of those the rows whose
  // number is the patent's are the matches. A key without a digit compares
  // as the text is, letter case aside, as the servers' usual collations do.
  // On a site that numbers a finished case from one of its numbers, that
  // number and the case's own are one patent's: a listed case finds the
  // one stored by hand before its download, and a case stored by its own
  // number is met by the number it is numbered from.
  const std::string patent = PatentKey(key, lngSiteID, lngType);
  // The digits of its number, which every document of that number holds.
  std::string digits;
  for (const char c : NumberOfKey(patent)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  if (digits.size() > kFilteredDigits) {
    // Last places that are zeros alone ("7,000,000") hold no digit to look
    // for: from the last other digit before them.
    const std::size_t last = digits.find_last_not_of('0');
    std::size_t from = digits.size() - kFilteredDigits;
    if (last != std::string::npos && last < from) from = last;
    digits.erase(0, from);
  }
  if (digits.find_first_not_of('0') == std::string::npos) digits.clear();
  const std::optional<IPNOTypeEnum> from = digits.empty() ? std::nullopt : NumberedFrom(lngSiteID);
  std::optional<IPNOTypeEnum> other;
  if (from && lngType == ToInt(IPNOTypeEnum::intIPNO)) other = from;
  if (from && lngType == ToInt(*from)) other = IPNOTypeEnum::intIPNO;
  const char* otherColumn = other ? KeyColumn(ToInt(*other)) : nullptr;
  std::string where;
  if (digits.empty()) {
    where = "UPPER(" + std::string(column) + ")=UPPER(" +
            helper.getValueFor(com::Variant(key), korm::dal::DbTString) + ")";
  } else if (otherColumn) {
    where = "(" + DigitsIn(helper, column, digits) + " OR (SiteID = " + site + " AND " +
            DigitsIn(helper, otherColumn, digits) + "))";
  } else {
    where = DigitsIn(helper, column, digits);
  }
  if (lngSameInOtherSite == intCreate) where += " AND SiteID = " + site;
  const com::DictionaryRef candidates = helper.GetPersistentObjectDic(state.g_CaseInfoCM->Name, where);
  std::vector<std::shared_ptr<CaseInfo>> rows;
  if (candidates) {
    for (const auto& entry : *candidates) {
      auto row = AsCase(entry.item.ToObject());
      const int32_t rowSite = SiteOf(*row);
      const bool same = digits.empty() ||
                        SameDocument(PatentKey(CaseNumberOf(*row, static_cast<IPNOTypeEnum>(lngType)), rowSite, lngType),
                                     patent);
      // A row's own number, once it has one, is the patent it names.
      const bool unnumbered = other == IPNOTypeEnum::intIPNO || text::Utf16Length(row->IPNO()) < 2;
      const bool byOther = other && rowSite == lngSiteID && unnumbered &&
                           SameDocument(PatentKey(CaseNumberOf(*row, *other), rowSite, ToInt(*other)), patent);
      if (same || byOther) rows.push_back(std::move(row));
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
