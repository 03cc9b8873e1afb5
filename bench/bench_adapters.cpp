// Site adapters, one row per site in groups: DownBasicInf's parse of the
// site's fixture case page (the page loaded, its fields read into a case)
// against libxml2's htmlReadMemory parse alone of the same page; prints the
// ratio ours / libxml2 per site and per group (the goal: at most 3). A site
// joins by adding its row to kSites once its DownBasicInf is built.

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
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
#include "bench/ratio_reporter.h"
#include "common/common_main.h"
#include "engine/adapter_runtime.h"
#include "platform/http/charset.h"

namespace {

struct SiteRow {
  const char* group;      // "Europe and international", "Chinese office", ...
  const char* className;  // "clsEPOServer"
  const char* fixture;    // the case page under tests/fixtures/sites/
  // The site's DownBasicInf parse of a page (on the calling thread's adapter state).
  std::function<void(const std::string& page)> parse;
  // The page is an XML answer: the peer is libxml2's XML parser.
  bool xml = false;
};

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
  benchmark::DoNotOptimize(c);
}

// A Chinese database site's detail page read into the case.
template <void (*DownBasicInf)(int32_t, bool&)>
void ParseCnDatabase(const std::string& page) {
  LoadCasePage(page);
  bool result = true;
  DownBasicInf(brivo::wtDownBasicInf, result);
}

// The sites whose DownBasicInf is built.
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
         benchmark::DoNotOptimize(c);
       }},
      {"US and Commonwealth", "clsPatentLensServer", "patentlens/frontpage.html",
       [](const std::string& text) {
         static const korm::CommonMainRef common = korm::CreateCommonMain(
             std::filesystem::temp_directory_path().string(), "Bench", std::filesystem::temp_directory_path().string());
         html::Document page;
         page.Write(brivo::adapters::patentlens::WithoutRedirect(text));
         brivo::CaseInfo c;
         brivo::adapters::patentlens::ReadDefinitions(*common, page, c);
         benchmark::DoNotOptimize(c);
       }},
      {"US and Commonwealth", "clsAU_POServer", "au_po/details.html", ParseAupo},
      {"Europe and international", "clsEPO_OPSServer", "epo_ops/full_cycle_ep.xml", ParseEpoOps, true},
      {"East Asia", "clsJP_IPDLServer", "jp_ipdl/abstract.html",
       [](const std::string& bytes) {
         ParseEastAsian(bytes, [](bool&) {
           brivo::CaseInfo c;
           brivo::adapters::jpipdl::ReadRecord(brivo::modCommon::HtmlDoc(), c);
           benchmark::DoNotOptimize(c);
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

std::string ReadFixture(const std::string& relative) {
  std::ifstream in(std::string(KORM_FIXTURE_DIR) + "/sites/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void ParseOurs(benchmark::State& state, const SiteRow* row, const std::string* page) {
  for (auto _ : state) row->parse(*page);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page->size()));
}

void ParseLibxml2(benchmark::State& state, const SiteRow* row, const std::string* page) {
  constexpr int kOptions = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
  for (auto _ : state) {
    xmlDocPtr doc =
        row->xml ? xmlReadMemory(page->data(), static_cast<int>(page->size()), nullptr, nullptr, XML_PARSE_NONET)
                 : htmlReadMemory(page->data(), static_cast<int>(page->size()), nullptr, nullptr, kOptions);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page->size()));
}

using benchsupport::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> pages;
  pages.reserve(Sites().size());
  for (const SiteRow& row : Sites()) {
    pages.push_back(ReadFixture(row.fixture));
    if (pages.back().empty()) {
      std::fprintf(stderr, "bench_adapters: no fixture %s for %s\n", row.fixture, row.className);
      return 1;
    }
    benchmark::RegisterBenchmark((std::string(row.className) + "_DownBasicInf").c_str(), ParseOurs, &row,
                                 &pages.back())
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string(row.className) + "_Libxml2").c_str(), ParseLibxml2, &row,
                                 &pages.back())
        ->Unit(benchmark::kMicrosecond);
  }
  if (Sites().empty()) std::printf("bench_adapters: no site parses its case page yet\n");

  RatioReporter reporter;
  if (!benchsupport::RunBenchmarks(argc, argv, reporter)) return 1;

  std::map<std::string, std::pair<double, double>> groups;  // ours, libxml2
  for (const SiteRow& row : Sites()) {
    const double ours = reporter.TimeOf(std::string(row.className) + "_DownBasicInf");
    const double theirs = reporter.TimeOf(std::string(row.className) + "_Libxml2");
    if (ours <= 0 || theirs <= 0) continue;
    std::printf("time ratio ours/libxml2 %s (DownBasicInf vs libxml2 parse): %.3f\n", row.className, ours / theirs);
    groups[row.group].first += ours;
    groups[row.group].second += theirs;
  }
  for (const auto& [group, times] : groups)
    std::printf("time ratio ours/libxml2 %s: %.3f\n", group.c_str(), times.first / times.second);
  return 0;
}
