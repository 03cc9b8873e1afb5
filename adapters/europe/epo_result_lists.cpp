#include "adapters/europe/epo_result_lists.h"

#include "adapters/europe/epo_hits.h"
#include "adapters/europe/epo_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/list_walk.h"
#include "adapters/frame/work_item.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters::epo {
namespace mc = modCommon;

namespace {

// Appends the hits of one page's table; data rows from offset + 1 in steps of two.
void CollectPage(const html::Node& table, int32_t offset, std::string& result) {
  const std::string& own = ThreadCase().PubNO();
  const html::NodeList rows = table.Rows();
  const int32_t last = rows.Length() - 1;
  for (int32_t i = offset; i <= last; i += 2) {
    const auto dataRow = rows.Item(i + 1);
    if (!dataRow) continue;
    const auto hit = ReadHit(*dataRow, kCaseListInfo, false);
    if (!hit || hit->number.empty() || hit->number == own) continue;
    if (!result.empty()) result += "\r\n";
    result += hit->number;
  }
}

// One page: fetched into g_HtmlDoc and collected. Returns the next page's
// address; empty at the end of the list or of the walk.
std::string WalkPage(int32_t lngCurWork, const std::string& url, std::string& result) {
  AdapterState& s = ThreadAdapterState();
  if (!mc::GetHtmlPage(url, "GET", "", "", true, nullptr, false)) {
    FetchFailed(lngCurWork);
    return {};
  }
  const html::Document& page = ThreadHtmlDoc();
  const auto table = page.GetElementsByTagName("TABLE").Item(0);
  if (!table) {
    const std::string site = s.g_Site ? s.g_Site->ID() : std::string();
    runtime::Log(ThreadCommon().GetErrString1("objTable Is Nothing;SiteID:" + site + ";QueryID:" +
                                                  s.g_strQueryOrIPID + ";lngCurWork:" + std::to_string(lngCurWork),
                                              "GetResultList", kClassName));
    return {};
  }
  // Cited lists have one more row before their first hit.
  const int32_t offset = lngCurWork == wtDownCited && url.find("citingDocuments") == std::string::npos ? 1 : 0;
  CollectPage(*table, offset, result);
  const auto next = page.GetElementById("nextPageLink");
  if (!next) return {};
  std::string link = Trimmed(next->GetAttribute("href").value_or(""));
  clsBllMain::GetFullUrl(link, ThreadCase().URL());
  return link;
}

std::string Collected(int32_t lngCurWork, const std::string& url) {
  std::string text;
  GetResultList(lngCurWork, url, text);
  return text;
}

}  // namespace

void GetResultList(int32_t lngCurWork, const std::string& url, std::string& result) {
  try {
    const int32_t bound = ListPageBound();
    std::string page = url;
    for (int32_t pages = 0; !page.empty(); ++pages) {
      if (pages == bound) {
        runtime::Log(runtime::NowText() + std::string(kClassName) + ":GetResultList:Page bound reached:" +
                     std::to_string(bound) + ";ID:" + ThreadAdapterState().g_strQueryOrIPID);
        return;
      }
      page = WalkPage(lngCurWork, page, result);
    }
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetResultList", kClassName));
  }
}

void DownPatentFamily(int32_t lngCurWork) {
  const std::string link = CaseMenuLink("INPADOC patent family");
  if (!link.empty()) ThreadCase().SetFamily(Collected(lngCurWork, link));
  mc::SetWorkDone(lngCurWork);
}

void DownDownPatentCiting(int32_t lngCurWork) {
  const std::string cited = CaseMenuLink("Cited documents");
  if (!cited.empty()) ThreadCase().SetCited(Collected(lngCurWork, cited));
  const std::string citing = CaseMenuLink("Citing documents");
  if (!citing.empty()) ThreadCase().SetCitedBy(Collected(lngCurWork, citing));
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters::epo
