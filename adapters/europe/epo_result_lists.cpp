#include "adapters/europe/epo_result_lists.h"

#include <optional>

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

// One page: fetched into g_HtmlDoc and collected (read set). Returns the
// next page's address; empty at the end of the list or of the walk.
std::string WalkPage(int32_t lngCurWork, const std::string& url, std::string& result, bool& read) {
  AdapterState& s = ThreadAdapterState();
  read = false;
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
    // The site's page without a hits table: the list is read, and empty.
    read = true;
    return {};
  }
  read = true;
  // Cited lists have one more row before their first hit.
  const int32_t offset = lngCurWork == wtDownCited && url.find("citingDocuments") == std::string::npos ? 1 : 0;
  CollectPage(*table, offset, result);
  const auto next = page.GetElementById("nextPageLink");
  if (!next) return {};
  std::string link = Trimmed(next->GetAttribute("href").value_or(""));
  clsBllMain::GetFullUrl(link, ThreadCase().URL());
  return link;
}

// The list's numbers; none when its first page could not be read.
std::optional<std::string> Collected(int32_t lngCurWork, const std::string& url) {
  std::string text;
  if (!GetResultList(lngCurWork, url, text)) return std::nullopt;
  return text;
}

}  // namespace

bool GetResultList(int32_t lngCurWork, const std::string& url, std::string& result) {
  bool firstRead = false;
  try {
    const int32_t bound = ListPageBound();
    std::string page = url;
    for (int32_t pages = 0; !page.empty(); ++pages) {
      if (pages == bound) {
        runtime::Log(runtime::NowText() + std::string(kClassName) + ":GetResultList:Page bound reached:" +
                     std::to_string(bound) + ";ID:" + ThreadAdapterState().g_strQueryOrIPID);
        return firstRead;
      }
      bool read = false;
      page = WalkPage(lngCurWork, page, result, read);
      if (pages == 0) firstRead = read;
    }
  } catch (const com::ComError& e) {
    runtime::Log(runtime::ErrText(e, "GetResultList", kClassName));
  }
  return firstRead;
}

// The columns are written only from lists whose first page was read; a list
// that failed leaves the stored column and the item undone.
void DownPatentFamily(int32_t lngCurWork) {
  const std::string link = CaseMenuLink("INPADOC patent family");
  if (!link.empty()) {
    const std::optional<std::string> family = Collected(lngCurWork, link);
    if (!family) return;
    ThreadCase().SetFamily(*family);
  }
  mc::SetWorkDone(lngCurWork);
}

void DownDownPatentCiting(int32_t lngCurWork) {
  bool read = true;
  const auto collect = [&](const char* label) -> std::optional<std::string> {
    const std::string link = CaseMenuLink(label);
    if (link.empty()) return std::nullopt;
    std::optional<std::string> numbers = Collected(lngCurWork, link);
    if (!numbers) read = false;
    return numbers;
  };
  if (const auto cited = collect("Cited documents")) ThreadCase().SetCited(*cited);
  if (const auto citing = collect("Citing documents")) ThreadCase().SetCitedBy(*citing);
  if (read) mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters::epo
