#include "bench/site_page_readers.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "adapters/east_asia/hk_po_register.h"
#include "adapters/east_asia/jp_ipdl_pages.h"
#include "adapters/east_asia/kr_po_case_page.h"
#include "adapters/east_asia/tw_po_case_page.h"
#include "adapters/europe/de_register_page.h"
#include "adapters/europe/de_search_case_page.h"
#include "adapters/cn_database/cnipr_record_page.h"
#include "adapters/cn_database/cniprv1_case_page.h"
#include "adapters/cn_database/soopat_case_page.h"
#include "adapters/cn_office/cprs_case_page.h"
#include "adapters/cn_office/pss_server.h"
#include "adapters/cn_office/sipo_case_page.h"
#include "adapters/europe/epo_case_page.h"
#include "adapters/europe/epo_ops_server.h"
#include "adapters/europe/wipo_case_page.h"
#include "dal/maps/class_map.h"
#include "dal/maps/attribute_map.h"
#include "dal/maps/column_map.h"
#include "adapters/us_commonwealth/au_po_case_page.h"
#include "adapters/us_commonwealth/google_bibliography.h"
#include "adapters/us_commonwealth/google_page.h"
#include "adapters/us_commonwealth/in_po_case_page.h"
#include "adapters/us_commonwealth/patentlens_case_page.h"
#include "adapters/us_commonwealth/us_fulltext_case_page.h"
#include "common/common_main.h"
#include "engine/adapter_runtime.h"
#include "platform/http/charset.h"

namespace benchsupport {

namespace {

// Keeps a parse's result alive, so that no part of it is optimized away.
template <class T>
void Keep(T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

// The adapter thread's state a DownBasicInf reads from: a context object,
// a case, the page in g_Doc and the basic item requested.
void LoadCasePage(const std::string& page) {
  brivo::AdapterState& s = brivo::ThreadAdapterState();
  if (!s.g_Common) {
    const std::string base = (std::filesystem::temp_directory_path() / "bench_adapters").string();
    std::filesystem::create_directories(base);
    s.g_Common = korm::CreateCommonMain(base, "App", base);
    s.g_Common->g_UnAttendedExecution = true;
    s.g_CaseInfo = std::make_shared<brivo::CaseInfo>();
  }
  html::Document doc;
  doc.Write(page);
  s.g_Doc = doc;
  s.g_lngWorkType = brivo::wtDownBasicInf;
  s.g_ret = 0;
}

std::function<void(const std::string&)> UsFullText(brivo::adapters::UsDatabase database) {
  return [database](const std::string& page) {
    LoadCasePage(page);
    brivo::adapters::UsDownBasicInf(database, brivo::wtDownBasicInf);
  };
}

// EPO Open Patent Services: the full-cycle answer loaded as the base page,
// then the bibliographic columns read from it.
void ParseEpoOps(const std::string& page) {
  static const auto adapter = std::make_shared<brivo::adapters::clsEPO_OPSServer>();
  LoadCasePage("<html></html>");
  brivo::AdapterState& s = brivo::ThreadAdapterState();
  s.g_Doc = xml::Document();
  brivo::modCommon::XmlDoc().LoadXML(page);
  adapter->DownBasicInf(brivo::wtDownBasicInf);
}

// The Indian office's granted case page read into a new case.
void ParseInpo(const std::string& page) {
  LoadCasePage(page);
  auto& s = brivo::ThreadAdapterState();
  s.g_CaseInfo = std::make_shared<brivo::CaseInfo>();
  s.g_CaseInfo->SetURL("http://127.0.0.1/patentsearch/GrantedSearch/ReportProjectPopUp.aspx?Appl_No=1");
  brivo::adapters::inpo::ReadCasePage(brivo::modCommon::HtmlDoc());
}

// The EPO case page's bibliographic table read into the case.
void ParseEpo(const std::string& page) {
  LoadCasePage(page);
  bool result = true;
  brivo::adapters::epo::DownBasicInf(brivo::wtDownBasicInf, result);
}

// The Australian office's application details read into the case.
void ParseAupo(const std::string& page) {
  LoadCasePage(page);
  bool result = true;
  brivo::adapters::AuDownBasicInf(brivo::wtDownBasicInf, result);
}

// CPRS's detail page read into the case; its name services are requests,
// not parsing, and stay out.
void ParseCprs(const std::string& page) {
  LoadCasePage(page);
  brivo::adapters::cprs::ReadCasePage(brivo::modCommon::HtmlDoc(), *brivo::ThreadAdapterState().g_CaseInfo);
}

// The Chinese office's invention page, decoded from GBK as the engine
// decodes its answer, read into the case.
void ParseSipo(const std::string& page) {
  LoadCasePage(http::DecodeToUtf8(page, "gbk"));
  bool result = true;
  brivo::adapters::SipoDownBasicInf(brivo::wtDownBasicInf, result);
}

// The East-Asian offices' pages come in their own charsets (EUC-KR, Big5,
// Shift_JIS): read as the engine reads a response, then the item's parse.
// libxml2 decodes the same bytes by the page's meta tag.
void ParseEastAsian(const std::string& bytes, const std::function<void(bool& result)>& downBasicInf) {
  LoadCasePage(http::ResponseTextOf(bytes, ""));
  bool result = true;
  downBasicInf(result);
}

// The German register's master data and the document search's
// bibliography read into the case.
void ParseDpma(const std::string& page) {
  LoadCasePage(page);
  bool result = true;
  brivo::adapters::de::RegisterDownBasicInf(brivo::wtDownBasicInf, result);
}

// A new case each time: the national classes join to what the case had.
void ParseDepa(const std::string& page) {
  LoadCasePage(page);
  brivo::ThreadAdapterState().g_CaseInfo = std::make_shared<brivo::CaseInfo>();
  bool result = true;
  brivo::adapters::de::SearchDownBasicInf(brivo::wtDownBasicInf, result);
}

// The WIPO PCT case page read into a WO case.
// The WIPO reader cuts two columns to their lengths, which a case knows
// from its class map; the bench's case has none, so it gets the two it needs.
void GiveColumnLengths(brivo::CaseInfo& c) {
  if (c.ClassMap()) return;
  auto attributes = std::make_shared<korm::dal::AttributeMapDictionary>();
  for (const char* name : {"ApplicantAddress", "Agent"}) {
    auto attribute = std::make_shared<korm::dal::CAttributeMap>();
    attribute->Name = name;
    auto column = std::make_shared<korm::dal::CColumnMap>();
    column->Length = 510;
    attribute->SetColumnMap(column);
    attributes->Add(name, attribute);
  }
  auto classMap = std::make_shared<korm::dal::CClassMap>();
  classMap->SetHashedAttributeMaps(attributes);
  c.SetClassMap(classMap);
}

void ParseWipo(const std::string& page) {
  LoadCasePage(page);
  GiveColumnLengths(*brivo::ThreadAdapterState().g_CaseInfo);
  brivo::ThreadAdapterState().g_CaseInfo->SetIPNO("WO2010012345");
  bool result = true;
  brivo::adapters::wipo::ReadBibliography(brivo::wtDownBasicInf, result);
}

// The patent search system's abstract page read into the case.
void ParsePss(const std::string& page) {
  static const auto adapter = std::make_shared<brivo::adapters::clsPSSServer>();
  LoadCasePage(page);
  adapter->DownBasicInf(brivo::wtDownBasicInf);
}

// The CNIPR record page read into a new case.
void ParseCnipr(const std::string& page) {
  LoadCasePage(page);
  brivo::CaseInfo c;
  brivo::adapters::cnipr::ReadBasicInformation(c);
  Keep(c);
}

// A Chinese database site's detail page read into the case.
template <void (*DownBasicInf)(int32_t, bool&)>
void ParseCnDatabase(const std::string& page) {
  LoadCasePage(page);
  bool result = true;
  DownBasicInf(brivo::wtDownBasicInf, result);
}

}  // namespace

const std::vector<SiteRow>& Sites() {
  static const std::vector<SiteRow> sites = {
      {"US and Commonwealth", "clsUS_PATFTServer", "us_patft/case.html",
       UsFullText(brivo::adapters::UsDatabase::kGranted)},
      {"US and Commonwealth", "clsUS_APPFTServer", "us_appft/case.html",
       UsFullText(brivo::adapters::UsDatabase::kApplications)},
      {"US and Commonwealth", "clsIN_POServer", "in_po/granted.html", ParseInpo},
      {"US and Commonwealth", "clsGoogleServer", "google/case_intl.html",
       [](const std::string& text) {
         html::Document page;
         page.Write(text);
         brivo::CaseInfo c;
         brivo::adapters::google::ReadBibliography(page, brivo::adapters::google::PageLayout(page).value_or(0), c);
         Keep(c);
       }},
      {"US and Commonwealth", "clsPatentLensServer", "patentlens/frontpage.html",
       [](const std::string& text) {
         static const korm::CommonMainRef common = korm::CreateCommonMain(
             std::filesystem::temp_directory_path().string(), "Bench", std::filesystem::temp_directory_path().string());
         html::Document page;
         page.Write(brivo::adapters::patentlens::WithoutRedirect(text));
         brivo::CaseInfo c;
         brivo::adapters::patentlens::ReadDefinitions(*common, page, c);
         Keep(c);
       }},
      {"US and Commonwealth", "clsAU_POServer", "au_po/details.html", ParseAupo},
      {"Europe and international", "clsEPO_OPSServer", "epo_ops/full_cycle_ep.xml", ParseEpoOps, true},
      {"East Asia", "clsJP_IPDLServer", "jp_ipdl/abstract.html",
       [](const std::string& bytes) {
         ParseEastAsian(bytes, [](bool&) {
           brivo::CaseInfo c;
           brivo::adapters::jpipdl::ReadRecord(brivo::modCommon::HtmlDoc(), c);
           Keep(c);
         });
       }},
      {"East Asia", "clsKR_POServer", "kr_po/biblio.html",
       [](const std::string& bytes) {
         ParseEastAsian(bytes, [](bool& r) { brivo::adapters::krpo::DownBasicInf(brivo::wtDownBasicInf, r); });
       }},
      {"East Asia", "clsTW_POServer", "tw_po/detail.html",
       [](const std::string& bytes) {
         ParseEastAsian(bytes, [](bool& r) {
           brivo::adapters::twpo::DownBasicInf(brivo::adapters::twpo::Chinese(), brivo::wtDownBasicInf, r);
         });
       }},
      {"East Asia", "clsTW_POENServer", "tw_po/detail_en.html",
       [](const std::string& bytes) {
         ParseEastAsian(bytes, [](bool& r) {
           brivo::adapters::twpo::DownBasicInf(brivo::adapters::twpo::English(), brivo::wtDownBasicInf, r);
         });
       }},
      {"East Asia", "clsHK_POServer", "hk_po/record.html",
       [](const std::string& bytes) {
         ParseEastAsian(bytes, [](bool& r) { brivo::adapters::hkpo::DownBasicInf(brivo::wtDownBasicInf, r); });
       }},
      {"Europe and international", "clsDE_DPMAServer", "de_dpma/register.html", ParseDpma},
      {"Europe and international", "clsDE_DEPAServer", "de_depa/case.html", ParseDepa},
      {"Chinese office", "clsCPRSServer", "cprs/detail.html", ParseCprs},
      {"Europe and international", "clsWIPOServer", "wipo/pct_biblio.html", ParseWipo},
      {"Chinese office", "clsPSSServer", "pss/abstract.html", ParsePss},
      {"Chinese office", "clsSIPOServer", "sipo/invention.html", ParseSipo},
      {"Chinese databases", "clsCNIPRServer", "cnipr/record.html", ParseCnipr},
      {"Europe and international", "clsEPOServer", "epo/biblio.html", ParseEpo},
      {"Chinese databases", "clsCNIPRV1Server", "cniprv1/detail.html",
       ParseCnDatabase<brivo::adapters::cniprv1::DownBasicInf>},
      {"Chinese databases", "clsSooPATServer", "soopat/detail.html",
       ParseCnDatabase<brivo::adapters::soopat::DownBasicInf>},
  };
  return sites;
}

}  // namespace benchsupport
