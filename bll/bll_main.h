#pragma once
// clsBllMain: the download business rules. The engine creates one on each
// of its threads and calls Init first; through it the engine and the site
// adapters get the class map and database helper of CaseInfo, read and
// compose the fields of the work mask, apply the duplicate rule to every
// case of a result list, normalise case numbers, build a case's detail
// address and make the relative links of fetched pages absolute.
//
// Nothing here traps errors: they reach the caller.

#include <cstdint>
#include <memory>
#include <string>

#include "bll/entities/case_info.h"
#include "bll/enums.h"
#include "common/common_main.h"
#include "dal/dal_main.h"
#include "dal/helper/db_helper.h"
#include "dal/maps/class_map.h"
#include "platform/com/object.h"

namespace brivo {

class clsBllMain : public com::Object {
 public:
  std::string TypeName() const override { return "clsBllMain"; }

  // Counts the CheckIPExist calls that had a key; names them in the log.
  int32_t g_CurNum = 0;

  // Binds the calling thread's state: the context object, the data access,
  // its default helper, the class maps of CaseInfo and Query_CaseInfo and
  // the helper of the case database. A second call replaces it.
  void Init(korm::CommonMainRef clsCommon, std::shared_ptr<korm::dal::clsDalMain> clsDal);
  // Error 91 when Init has not run on the thread.
  korm::dal::ClassMapRef CaseInfoCM() const;
  korm::dal::ClassMapRef Query_CaseInfoCM() const;
  korm::dal::DBHelperPtr CaseInfoDB() const;

  // ---- Work-mask fields --------------------------------------------------------------
  static bool HasWork(int32_t lngAllWork, int32_t lngWork) { return (lngAllWork & lngWork) != 0; }
  // Or-s the value into its field (bits already set there stay set).
  static int32_t SetSkipExist(int32_t& lngWork, int32_t lngValue);
  static int32_t GetSkipExist(int32_t lngWork) { return (lngWork & (wtSkipExist | wtSkipExist1)) / kSkipExistUnit; }
  static int32_t SetSameInOtherSite(int32_t& lngWork, int32_t lngValue);
  static int32_t GetSameInOtherSite(int32_t lngWork) {
    return (lngWork & (wtSameInOtherSite | wtSameInOtherSite1)) / kSameInOtherSiteUnit;
  }
  static int32_t GetDownDocParam(int32_t lngWork) {
    return (lngWork & (wpDownDocParam | wpDownDocParam1 | wpDownDocParam2)) / kDownDocParamUnit;
  }

  // ---- Case numbers ------------------------------------------------------------------
  // Normalises a Chinese number for a site (lngType an IPNOTypeEnum value);
  // always 0.
  static int32_t CheckIPNO(std::string& strNO, int32_t lngSiteID, int32_t lngType);
  // What every spelling of one patent's number (lngType an IPNOTypeEnum
  // value) shares on a site: the patent its office's grammar reads in it
  // (bll/patent_number.h), the digits of a Chinese application number
  // without "CN" and check digit; for a number of no known grammar, the
  // folded number in upper case without blanks.
  static std::string PatentKey(const std::string& strNO, int32_t lngSiteID, int32_t lngType);
  // Whether two numbers of lngType on the site name one document: one
  // patent's, and where its office's kind codes name other documents, the
  // same kind code's or one left out (which names any of them).
  static bool NameOneDocument(const std::string& strA, const std::string& strB, int32_t lngSiteID, int32_t lngType);
  // Whether the number leaves out the kind code that would tell its
  // number's documents apart ("JP3123456"), so that it names any of them.
  static bool NamesAnyDocument(const std::string& strNO, int32_t lngSiteID, int32_t lngType);
  // The duplicate rule for one row of a result list: finds the stored cases
  // of the key (column by lngType), leaves the case to work on in tmpP and
  // returns the IPRepeatEnum value that says what to do with it, or 0.
  int32_t CheckIPExist(const std::string& strKey, int32_t lngSiteID, int32_t lngSkipExist,
                       std::shared_ptr<CaseInfo>& tmpP, int32_t lngType = ToInt(IPNOTypeEnum::intIPNO),
                       int32_t lngSameInOtherSite = intCreate);
  // Links a case to a query and its root unless the link exists; always 0.
  int32_t CheckQCIExist(const std::string& strQueryID, const std::string& strIPID,
                        const std::string& strRootQueryID);
  // The case type (CaseTypeIDEnum value) of a Chinese application number.
  static int32_t GetCNIPType(const std::string& strAppNO);
  // Pads a short US number to seven characters ("D12345" -> "D012,345");
  // False and the text unchanged when there is nothing to pad.
  static bool CorrectUSPATFTNO(std::string& strIPNO);

  // ---- Addresses ---------------------------------------------------------------------
  // The case's detail address or form query; its URL when it has one.
  // Error 13 when the site number is no number.
  static std::string GetIPUrl(CaseInfo& model, const std::string& strSiteID);
  // The Korean office's search request for one application number, posted
  // as the case's URL; the number goes in as it stands.
  static std::string KRPOSearchBody(const std::string& appNO);
  // The address without the "&title=" parameter of the Chinese office's pages.
  static std::string CorrectIPUrl(const std::string& strUrl, int32_t lngSiteID);
  // The stored query at the root of a query's tree, or nullptr.
  static com::ObjectRef GetRootQuery(std::string strQueryID);
  // "scheme://host/", or with bFull everything up to the last "/"; empty
  // when there is none.
  static std::string GetServerFromHttp(const std::string& strUrl, bool bFull = false);
  // The address before its first "?"; the whole address without one.
  static std::string GetPageFromHttp(const std::string& strUrl);
  // "http://" or "https://"; empty when neither.
  static std::string GetProtocolFromHttp(const std::string& strUrl);
  // Rewrites a link read from a page (the browser's "about:" forms included)
  // into an absolute address against the page's address; returns empty text.
  static std::string GetFullUrl(std::string& strUrl, const std::string& strServerUrl);
  static std::string DicToUrlComponent(const std::string& strUrl, const std::string& strServerUrl);
};

}  // namespace brivo
