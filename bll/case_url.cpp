// A case's detail address or form query, built from its numbers.

#include <string>
#include <string_view>

#include "bll/bll_main.h"
#include "bll/bll_state.h"
#include "bll/case_hosts.h"
#include "bll/patent_number.h"
#include "bll/text_rules.h"
#include "platform/regex/regexp.h"
#include "platform/text/utf16.h"

namespace brivo {

namespace {

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The template with every placeholder XXXXXXXX replaced by the number.
std::string Fill(std::string text, const std::string& number) {
  ReplaceAllText(text, "XXXXXXXX", number);
  return text;
}

std::string SipoUrl(const std::string& appNO) {
  std::string n = UpperAscii(appNO);
  AddCNBeforeDigit(n);
  const std::string server = CaseServer(kSIPOSearchServer);
  switch (static_cast<CaseTypeIDEnum>(clsBllMain::GetCNIPType(appNO))) {
    case CaseTypeIDEnum::Invention:
      return server + "/sipo/zljs/hyjs-yx-new.jsp?recid=" + n + "&leixin=fmzl";
    case CaseTypeIDEnum::UtilityModel:
      return server + "/sipo/zljs/hyjs-yx-new.jsp?recid=" + n + "&leixin=syxx";
    case CaseTypeIDEnum::Design:
      return server + "/sipo/zljs/hyjs-browsewg.jsp?recid=" + n + "&leixin=wgzl";
    default:
      return server + "/sipo/zljs/hyjs-yx-new.jsp?recid=" + n;
  }
}

std::string CniprQuery(const std::string& appNO) {
  std::string n = UpperAscii(appNO);
  AddCNBeforeDigit(n);
  // The condition reads "application number=(N)" in Chinese.
  return "start=1&recordCursor=0&limit=1&option=2&iHitPointType=&strSortMethod=RELEVANCE"
         "&strSources=FMZL%2CSYXX%2CWGZL&strSynonymous=&yuyijs=&filterChannel="
         "&strWhere=%E7%94%B3%E8%AF%B7%E5%8F%B7%3D%28" +
         n + "%29";
}

std::string UsAppFtUrl(const std::string& pubNO) {
  return CaseServer(kUSAppFTServer) +
         Fill("/netacgi/nph-Parser?Sect1=PTO1&Sect2=HITOFF&d=PG01&p=1&u=%2Fnetahtml%2FPTO%2Fsrchnum.html"
                    "&r=1&f=G&l=50&s1=%22XXXXXXXX%22.PGNR.&OS=DN/XXXXXXXX&RS=DN/XXXXXXXX",
                    pubNO);
}

std::string UsPatFtUrl(std::string regNO) {
  clsBllMain::CorrectUSPATFTNO(regNO);
  return CaseServer(kUSPatFTServer) +
         Fill("/netacgi/nph-Parser?Sect1=PTO1&Sect2=HITOFF&d=PALL&p=1&u=%2Fnetahtml%2FPTO%2Fsrchnum.htm"
                    "&r=1&f=G&l=50&s1=XXXXXXXX.PN.&OS=PN/XXXXXXXX&RS=PN/XXXXXXXX",
                    regNO);
}

}  // namespace

std::string clsBllMain::KRPOSearchBody(const std::string& appNO) {
  return "sortField=Score&sortState=Desc&FROM=&BOOKMARK=&REBOOKMARK=&expression=AN%3D%5B" + appNO +
         "%5D&applno=" + appNO +
         "&index=0&start=biblio&pub_reg=&numPerPage=30&cntry=&searchInTrans=N&next=biblioLeft";
}

namespace {

std::string SooPatUrl(const std::string& appNO) {
  std::string n = UpperAscii(appNO);
  RemoveLeadingCN(n);
  StripCheckDigit(n);
  return "Patent/" + n;
}

// The number of a case as its site takes it, however an earlier base
// stored it ("7654321 B2", "US 2010/0123456 A1"); the site's own form with
// its thousands' commas ("D012,345" of a result page) stays as it is.
std::string SiteNumber(const std::string& number, int32_t site, IPNOTypeEnum type) {
  const std::string written = NumberAsSiteTakesIt(number, site, ToInt(type));
  std::string plain = number;
  std::erase(plain, ',');
  return plain == written ? number : written;
}

}  // namespace

std::string clsBllMain::GetIPUrl(CaseInfo& model, const std::string& strSiteID) {
  std::string siteText = model.SiteID();
  if ((siteText.empty() || siteText == "0") && model.CountryCode() == "CN") siteText = strSiteID;
  const int32_t site = com::Variant(siteText).ToInt32();
  if (!model.URL().empty()) return model.URL();

  switch (static_cast<SiteEnum>(site)) {
    case SiteEnum::SIPO:
      return model.AppNO().empty() ? std::string() : SipoUrl(SiteNumber(model.AppNO(), site, IPNOTypeEnum::IntAppNO));
    case SiteEnum::CNIPR:
      return model.AppNO().empty() ? std::string()
                                   : CniprQuery(SiteNumber(model.AppNO(), site, IPNOTypeEnum::IntAppNO));
    case SiteEnum::US_APPFT:
      return model.PubNO().empty() ? std::string() : UsAppFtUrl(SiteNumber(model.PubNO(), site, IPNOTypeEnum::IntPubNO));
    case SiteEnum::US_PATFT:
      return model.RegNO().empty() ? std::string() : UsPatFtUrl(SiteNumber(model.RegNO(), site, IPNOTypeEnum::intRegNO));
    case SiteEnum::AUPO:
      return model.AppNO().empty() ? std::string()
                                   : CaseServer(kAUPOServer) + "/ols/auspat/applicationDetails.do?applicationNo=" +
                                         SiteNumber(model.AppNO(), site, IPNOTypeEnum::IntAppNO);
    case SiteEnum::KRPO:
      return model.AppNO().empty() ? std::string()
                                   : KRPOSearchBody(SiteNumber(model.AppNO(), site, IPNOTypeEnum::IntAppNO));
    case SiteEnum::SOOPAT:
      return model.AppNO().empty() ? std::string()
                                   : SooPatUrl(SiteNumber(model.AppNO(), site, IPNOTypeEnum::IntAppNO));
    default:
      return {};
  }
}

std::string clsBllMain::CorrectIPUrl(const std::string& strUrl, int32_t lngSiteID) {
  korm::clsCommonMain& common = RequireCommon();
  if (lngSiteID != ToInt(SiteEnum::SIPO)) return strUrl;
  if (text::FoldCase(strUrl).find("&title=") == std::string::npos) return strUrl;
  re::RegExp& re = *common.g_re();
  re.SetIgnoreCase(true);
  re.SetPattern("&title=(.*?)(&|$)");
  std::string result = re.Replace(strUrl, "$2");
  re.SetIgnoreCase(false);
  return result;
}

}  // namespace brivo
