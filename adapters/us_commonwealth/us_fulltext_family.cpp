#include "adapters/us_commonwealth/us_fulltext_family.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

#include "adapters/frame/list_walk.h"
#include "adapters/frame/work_item.h"
#include "adapters/us_commonwealth/us_fulltext_reading.h"
#include "adapters/frame/replace_text.h"
#include "adapters/frame/case_objects.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters {
using namespace us;
namespace mc = modCommon;

namespace {

// A link of a result page, made absolute against the case's address, into g_HtmlDoc.
bool FetchPage(std::string url, const com::Dictionary* headers) {
  clsBllMain::GetFullUrl(url, ThreadCase().URL());
  return mc::GetHtmlPage(url, "GET", "", "", true, headers, false);
}

// The next-list link of a result page; empty on the last page.
std::string NextList(UsDatabase database, const html::Document& page) {
  html::NodeList images;
  if (Granted(database)) {
    const auto table = UsTable(page, 2);
    if (!table) return {};
    images = table->GetElementsByTagName("img");
  } else {
    images = page.GetElementsByTagName("img");
  }
  for (const html::Node& image : images) {
    if (image.GetAttribute("alt").value_or("") != "[NEXT_LIST]") continue;
    const auto parent = image.ParentElement();
    return parent ? Trimmed(parent->GetAttribute("href").value_or("")) : std::string();
  }
  return {};
}

enum class HitsEnd {
  kDone,             // the last page was walked, or a page was not fetched
  kSingleHitUnread,  // a single hit's page without its number table
  kUnknownPage,      // neither a result list, a redirect nor a page without hits
};

struct Hits {
  std::function<void(const std::string&)> row;     // the number of a listed hit
  std::function<void(const std::string&)> single;  // the number of a single hit's page
};

// A page without a result table: a single hit's redirect (granted
// database), a result page without hits, or something else.
HitsEnd WithoutResultTable(UsDatabase database, const com::Dictionary* headers, const Hits& hits) {
  AdapterState& s = ThreadAdapterState();
  korm::clsCommonMain& common = ThreadCommon();
  const std::string text = s.g_Http ? s.g_Http->ResponseText() : std::string();
  std::string target;
  if (Granted(database) && common.RegMatch(text, R"re(\<META HTTP-EQUIV="REFRESH" CONTENT="1;URL=(.*?)"\>)re", target)) {
    if (!FetchPage(target, headers)) return HitsEnd::kDone;
    const auto table = UsTable(ThreadHtmlDoc(), 2);
    if (!table) return HitsEnd::kSingleHitUnread;
    hits.single(Trimmed(Need(Need(table->Rows().Item(0), "row").Cells().Item(1), "cell").InnerText()));
    return HitsEnd::kDone;
  }
  return common.RegMatch(text, UsSiteOf(database).noHitsTitle) ? HitsEnd::kDone : HitsEnd::kUnknownPage;
}

// The result pages from url on, each fetched into g_HtmlDoc, within the page bound.
HitsEnd WalkHits(UsDatabase database, std::string url, const com::Dictionary* headers, std::string_view member,
                 const Hits& hits) {
  const UsSite& site = UsSiteOf(database);
  AdapterState& s = ThreadAdapterState();
  const int32_t bound = ListPageBound();
  for (int32_t pages = 0;; ++pages) {
    if (pages >= bound) {
      runtime::Log(runtime::NowText() + std::string(site.className) + ":" + std::string(member) +
                   ":Page bound reached:" + std::to_string(bound) + ";ID:" + s.g_strQueryOrIPID);
      return HitsEnd::kDone;
    }
    if (!FetchPage(url, headers)) return HitsEnd::kDone;
    const html::Document& page = ThreadHtmlDoc();
    const auto table = UsTable(page, site.resultTable);
    if (!table) return WithoutResultTable(database, headers, hits);
    const html::NodeList rows = table->Rows();
    for (int32_t row = 1; row < rows.Length(); ++row) {
      const html::Node cell = Need(rows.Item(row)->Cells().Item(1), "cell");
      hits.row(Trimmed(Need(cell.GetElementsByTagName("A").Item(0), "A").InnerText()));
    }
    url = NextList(database, page);
    if (url.empty()) return HitsEnd::kDone;
  }
}

std::string FamilyId(const UsSite& site) {
  const html::NodeList tables = mc::HtmlDoc().GetElementsByTagName("TABLE");
  for (int32_t index = site.firstLabelTable; index < tables.Length(); ++index) {
    for (const html::Node& row : tables.Item(index)->Rows()) {
      if (Lower(Trimmed(Need(row.Cells().Item(0), "cell").InnerText())) == "family id:")
        return Trimmed(Need(row.Cells().Item(1), "cell").InnerText());
    }
  }
  return {};
}

}  // namespace

void UsDownPatentFamily(UsDatabase database, int32_t lngCurWork, const com::Dictionary* headers) {
  const UsSite& site = UsSiteOf(database);
  CaseInfo& c = ThreadCase();
  c.SetFamily("");
  const std::string id = FamilyId(site);
  if (id.empty()) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  const std::string own = Granted(database) ? c.RegNO() : c.PubNO();
  const Hits hits{
      [&](const std::string& number) {
        if (number == own) return;
        c.SetFamily(c.Family().empty() ? number : c.Family() + "\r\n" + number);
      },
      [&](const std::string& number) {
        if (number != c.RegNO()) c.SetFamily(number);
      },
  };
  const std::string url = CaseServer(site.server) + ReplaceText(std::string(site.familyQuery), "XXXXXXXX", id);
  switch (WalkHits(database, url, headers, "DownPatentFamily", hits)) {
    case HitsEnd::kSingleHitUnread: mc::AddErrInfo(lngCurWork, "DownPatentFamily1"); return;
    case HitsEnd::kUnknownPage: mc::AddErrInfo(lngCurWork, "DownPatentFamily2"); return;
    case HitsEnd::kDone: mc::SetWorkDone(lngCurWork); return;
  }
}

bool UsDownCitedBy(int32_t lngCurWork, const com::Dictionary* headers) {
  CaseInfo& c = ThreadCase();
  c.SetCitedBy("");
  const std::string page = Need(mc::HtmlDoc().DocumentElement(), "documentElement").InnerHTML();
  std::string link;
  if (!ThreadCommon().RegMatch(page, R"re(<A href="(.*?)">\[Referenced By\]\</A\>)re", link)) return true;
  const Hits hits{
      [&](const std::string& number) { c.SetCitedBy(c.CitedBy() + WithoutCommas(number) + "\r\n"); },
      [&](const std::string& number) { c.SetCitedBy(WithoutCommas(number)); },
  };
  switch (WalkHits(UsDatabase::kGranted, modSearch::HtmlDecode(link), headers, "DownDownPatentCitedBy", hits)) {
    case HitsEnd::kSingleHitUnread: mc::AddErrInfo(lngCurWork, "DownDownPatentCitedBy1"); return false;
    case HitsEnd::kUnknownPage: mc::AddErrInfo(lngCurWork, "DownDownPatentCitedBy2"); return false;
    case HitsEnd::kDone: break;
  }
  return true;
}

}  // namespace brivo::adapters
