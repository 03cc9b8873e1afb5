#include "adapters/us_commonwealth/us_fulltext_documents.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "adapters/frame/case_objects.h"
#include "adapters/frame/documents.h"
#include "adapters/frame/front_page.h"
#include "adapters/frame/page_loop.h"
#include "adapters/frame/work_item.h"
#include "adapters/us_commonwealth/us_fulltext_reading.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters {
using namespace us;
namespace mc = modCommon;

namespace {

// The first link of the case page to the page-image viewer.
std::string ViewerLink(const UsSite& site) {
  const std::string marker = Lower(std::string(site.viewerMarker));
  for (const html::Node& a : mc::HtmlDoc().GetElementsByTagName("A")) {
    const std::string href(TrimBlanks(a.GetAttribute("href").value_or("")));
    if (Lower(href).find(marker) != std::string::npos) return href;
  }
  return {};
}

// The page count of the viewer's "last page" link, as written; none without one.
std::optional<std::string> LastPage() {
  korm::clsCommonMain& common = ThreadCommon();
  for (const html::Node& image : ThreadHtmlDoc().GetElementsByTagName("img")) {
    if (image.GetAttribute("alt").value_or("") != "last page") continue;
    const auto parent = image.ParentElement();
    std::string count;
    if (!parent || !common.RegMatch(parent->GetAttribute("href").value_or(""), "&PageNum=(.*?)&", count)) continue;
    return count;
  }
  return std::nullopt;
}

}  // namespace

bool UsDownDoc(UsDatabase database, int32_t lngCurWork, const com::Dictionary* headers,
               com::DictionaryRef& frontPageFiles) {
  FirstPagesHandOver handOver(frontPageFiles);

  const UsSite& site = UsSiteOf(database);
  const std::string link = ViewerLink(site);
  if (link.empty()) {
    mc::AddErrInfo(lngCurWork, ThreadAdapterState().Err_ParsingFormat);
    return true;
  }
  const std::string viewer = OnImageServer(link);
  if (!mc::GetHtmlPage(viewer, "GET", "", "", true, headers, true)) {
    FetchFailed(lngCurWork);
    return true;
  }

  bool wholeDocument = false;
  int32_t pages = 0;
  for (const html::Node& input : ThreadHtmlDoc().GetElementsByTagName("input")) {
    if (input.Value() != "Full Pages") continue;
    const std::string url =
        clsBllMain::GetPageFromHttp(viewer) + "?" + modSearch::GetFormPostData(input.ParentElement());
    if (mc::GetHtmlPage(url, "GET", "", "", true, headers, true)) {
      wholeDocument = true;
      pages = 1;
    }
    break;
  }
  if (!wholeDocument) {
    if (const std::optional<std::string> count = LastPage()) {
      const std::optional<int32_t> read = ReadPageCount(*count, lngCurWork, site.className);
      if (!read) return true;
      pages = *read;
    }
  }

  std::string source;
  if (const auto embedded = ThreadHtmlDoc().GetElementsByTagName("debme").Item(0))
    source = OnImageServer(embedded->GetAttribute("src").value_or(""));
  if (!wholeDocument) source = clsBllMain::GetServerFromHttp(source, true);

  if (pages == 0) {
    NoDocument();
    return true;
  }
  const CaseFolders folders = MakeCaseFolders();
  PageLoop loop(lngCurWork, site.className);
  handOver.firstPages = loop.FirstPages();
  handOver.documents = 1;
  const PageLoop::End end = loop.Run(pages, [&](int32_t page) {
    const std::string name = Padded(page, 6) + ".pdf";
    const std::string url = wholeDocument ? source : source + std::to_string(page) + ".pdf";
    return DocPage{ThreadFiles().BuildPath(folders.pages, name), name, [lngCurWork, url](const std::string& file) {
                     return mc::GetPageData(lngCurWork, url, file, "GET", "", nullptr, nullptr);
                   }};
  });
  if (end == PageLoop::End::kStopped) return false;
  if (end == PageLoop::End::kAll && lngCurWork == wtDownDoc && loop.Whole()) MergeDocument(lngCurWork, loop.Files());
  return true;
}

}  // namespace brivo::adapters
