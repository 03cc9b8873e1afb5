/*
 * Makes the document, front page and abstract picture of a SooPAT design from the view links on
 * its detail page, which must already be in mc::HtmlDoc(). DownDoc fetches the views in a page
 * loop and hands the first one over in firstPages; DownDocFrontPage turns that file into a PDF.
 * DownAbstractPic works back along the same path, asking for the front page through its callback.
 */
#include "adapters/cn_database/soopat_documents.h"

#include <string>
#include <vector>

#include "adapters/cn_database/soopat_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/design_picture.h"
#include "adapters/frame/thumbnail.h"
#include "adapters/frame/documents.h"
#include "adapters/frame/front_page.h"
#include "adapters/frame/page_loop.h"
#include "adapters/frame/work_item.h"

namespace brivo::adapters::soopat {
namespace mc = modCommon;

namespace {

constexpr int32_t kDesign = 4;

int32_t CaseType() { return com::Variant(ThreadCase().CaseTypeID()).ToInt32(); }

// The design's views in page order; a view listed twice is an error.
std::vector<std::string> DesignViews() {
  // The list is empty for a case that is no design and for a page without the "DesignP" block;
  // DownDoc treats both as having no document.
  std::vector<std::string> views;
  if (CaseType() != kDesign) return views;
  const auto block = FirstOfClass(mc::HtmlDoc(), "DesignP", "div");
  if (!block) return views;
  // Serves only to catch repeats, as Add raises an error for an address it already holds. The page
  // order is kept by the vector.
  const auto links = com::Dictionary::Create();
  for (const html::Node& a : block->GetElementsByTagName("A")) {
    links->Add(com::Variant(a.Href()), com::Variant(static_cast<int32_t>(links->Count())));
    views.push_back(a.Href());
  }
  return views;
}

}  // namespace

void DownDoc(int32_t lngCurWork, bool& result, com::DictionaryRef& firstPages) {
  const std::vector<std::string> views = DesignViews();
  if (views.empty()) {
    NoDocument();
    return;
  }
  // Declared before the loop and so destroyed after it, on each way out from here.
  FirstPagesHandOver handOver(firstPages);
  korm::clsFileSystem& fs = ThreadFiles();
  const CaseFolders folders = MakeCaseFolders();
  PageLoop loop(lngCurWork, kClassName);
  // The first view goes to the front page only when it came.
  handOver.firstPages = loop.FirstPages();
  handOver.documents = 1;
  // Pages count from 1, so page 3 takes views[2]. The fetch function copies the view's address,
  // because it is called after this lambda has returned.
  const PageLoop::End end = loop.Run(static_cast<int32_t>(views.size()), [&](int32_t n) {
    const std::string view = views[static_cast<std::size_t>(n - 1)];
    return DocPage{fs.BuildPath(folders.pages, "0" + Padded(n, 5) + ".jpg"), Padded(n, 6) + ".jpg",
                   [lngCurWork, view](const std::string& file) {
                     return mc::GetPageData(lngCurWork, view, file, "GET", "", nullptr, nullptr);
                   }};
  });
  if (end == PageLoop::End::kStopped) result = false;
  // Merging needs the full mode, a loop that ran to its end and a complete set of pages; otherwise
  // the fetched pages stay unmerged.
  if (lngCurWork == wtDownDoc && end == PageLoop::End::kAll && loop.Whole()) MergeDocument(lngCurWork, loop.Files());
}

void DownDocFrontPage(int32_t lngCurWork, com::DictionaryRef& firstPages,
                      const std::function<void(int32_t)>& downDoc) {
  FrontPageFromFirstPages(lngCurWork, firstPages, true, downDoc,
                          [lngCurWork](const com::Dictionary& views, const std::string& frontPage) {
                            // The key of the first entry is the path of the fetched view, which is
                            // the image to convert.
                            if (mc::ConvertImageToPDF(views.begin()->key.ToString(), frontPage)) return true;
                            mc::AddErrInfo(lngCurWork, ThreadAdapterState().Err_ConvertImageToPDF);
                            return false;
                          });
}

void DownAbstractPic(int32_t lngCurWork, bool& result, const std::function<void(int32_t)>& downFrontPage) {
  const ThumbnailOnExit thumbnail;
  if (CaseType() != kDesign) {
    // Only this branch sets result; for a design it keeps the caller's value.
    result = mc::DownAbstractPic("", lngCurWork, ".jpg", "GET", "", nullptr);
    return;
  }
  PictureFromFirstDesignPage(lngCurWork, [&] { downFrontPage(wtDownDocFrontPage); });
}

}  // namespace brivo::adapters::soopat
