#include "adapters/europe/epo_documents.h"

#include <string>

#include "adapters/europe/epo_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/documents.h"
#include "adapters/frame/page_loop.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/replace_text.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters::epo {
namespace mc = modCommon;

namespace {

constexpr std::string_view kFirstPage = "&pageNumber=1&";

// The viewer's address of one page: every "&pageNumber=1&" of the base address numbered.
std::string PageAddress(std::string base, int32_t page) {
  return ReplaceText(std::move(base), kFirstPage, "&pageNumber=" + std::to_string(page) + "&");
}

}  // namespace

void DownDoc(int32_t lngCurWork, bool& result) {
  const std::string viewer = CaseMenuLink("Original document");
  if (viewer.empty()) {
    NoDocument();
    return;
  }
  if (!mc::GetHtmlPage(viewer, "GET", "", "", true, nullptr, false)) {
    FetchFailed(lngCurWork);
    return;
  }
  const AdapterState& s = ThreadAdapterState();
  const html::Document& page = *s.g_HtmlDoc;
  const std::string base = page.GetScriptGlobal("baseOriginalDocumentPageUrl").Text();
  const int32_t pages = Need(page.GetElementById("navigationSelector"), "navigationSelector").Children().Length();
  if (pages == 0 || base.find(kFirstPage) == std::string::npos) {
    ParsingFormat(lngCurWork, "DownDoc", kClassName);
    return;
  }

  const CaseFolders folders = MakeCaseFolders();
  PageLoop loop(lngCurWork, kClassName);
  const PageLoop::End end = loop.Run(pages, [&](int32_t p) {
    const std::string name = Padded(p, 6) + ".pdf";
    return DocPage{ThreadFiles().BuildPath(folders.pages, name), name,
                   [lngCurWork, address = PageAddress(base, p)](const std::string& file) {
                     return mc::GetPageData(lngCurWork, address, file, "GET", "", nullptr, nullptr);
                   }};
  });
  if (end == PageLoop::End::kStopped) result = false;
  // A merge that fails or does not open leaves the item undone, for its closing rule to report.
  if (end == PageLoop::End::kAll && lngCurWork == wtDownDoc && loop.Whole()) MergeDocument(lngCurWork, loop.Files());
}

}  // namespace brivo::adapters::epo
