#include "adapters/cn_office/cprs_documents.h"

#include <string>
#include <vector>

#include "adapters/cn_office/cprs_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/documents.h"
#include "adapters/frame/front_page.h"
#include "adapters/frame/page_loop.h"
#include "adapters/frame/work_item.h"

namespace brivo::adapters::cprs {
namespace mc = modCommon;

namespace {

struct Page {
  std::string address;
  std::string title;
};

struct Document {
  int32_t index;
  std::string extension;  // ".pdf" or ".jpg"
  std::vector<Page> pages;
};

// The document's index, the page number to at least five digits, the extension.
std::string PageFile(const Document& doc, int32_t page) {
  return std::to_string(doc.index) + Padded(page, 5) + doc.extension;
}

std::string PagesFolder() {
  return ThreadFiles().BuildPath(DownloadFolder(), ThreadAdapterState().g_DownloadSettings.g_strPagesFolder);
}

int32_t CaseType(const CaseInfo& c) { return com::Variant(c.CaseTypeID()).ToInt32(); }

bool IsInventionOrModel(int32_t type) {
  return type == ToInt(CaseTypeIDEnum::Invention) || type == ToInt(CaseTypeIDEnum::UtilityModel);
}

// The documents the site lists for the case; false when its document page
// cannot be had.
bool ListDocuments(const CaseInfo& c, const std::string& key, std::vector<Document>& docs) {
  const int32_t type = CaseType(c);
  if (IsInventionOrModel(type)) {
    if (!mc::GetHtmlPage(PageFolder() + "../Docdb/GetBns.aspx?PNo=APP" + key + Language(c), "GET", "", "", true,
                         nullptr, false))
      return false;
    for (const char* id : {"hrf1", "hrf2"}) {
      const auto anchor = ThreadHtmlDoc().GetElementById(id);
      if (!anchor) continue;
      docs.push_back({static_cast<int32_t>(docs.size()), ".pdf", {{anchor->Href(), anchor->InnerText()}}});
    }
  } else if (type == ToInt(CaseTypeIDEnum::Design)) {
    const auto volume = mc::HtmlDoc().GetElementById("txtApd");
    if (!volume) com::Raise(com::kErrObjectNotSet, "txtApd");
    if (!mc::GetHtmlPage(PageFolder() + "ShowDesignJPG.aspx?AppNo=" + key +
                             "&Vol=" + modSearch::EscapeJS(volume->InnerText()) + Language(c),
                         "GET", "", "", true, nullptr, false))
      return false;
    // Each image once: a repeated address raises 457.
    const com::DictionaryRef seen = com::Dictionary::Create();
    Document design{static_cast<int32_t>(docs.size()), ".jpg", {}};
    for (const html::Node& image : ThreadHtmlDoc().GetElementsByTagName("IMG")) {
      std::string address = image.Src();
      clsBllMain::GetFullUrl(address, ThreadAdapterState().g_Site->PageURL());
      seen->Add(com::Variant(address), com::Variant());
      design.pages.push_back({address, Padded(static_cast<int32_t>(design.pages.size()) + 1, 6)});
    }
    if (!design.pages.empty()) docs.push_back(std::move(design));
  }
  return true;
}

// Fetches the pages (only the first of each document for the front page)
// and, for the document, puts them together once every page is in hand.
void FetchPages(int32_t lngCurWork, bool& result, const std::vector<Document>& docs, FirstPagesHandOver& handOver) {
  korm::clsFileSystem& fs = ThreadFiles();
  const CaseFolders folders = MakeCaseFolders();
  PageLoop loop(lngCurWork, kClass);
  handOver.firstPages = loop.FirstPages();
  handOver.documents = docs.size();
  for (const Document& doc : docs) {
    const PageLoop::End end = loop.Run(static_cast<int32_t>(doc.pages.size()), [&](int32_t p) {
      const Page& page = doc.pages[static_cast<size_t>(p - 1)];
      return DocPage{fs.BuildPath(folders.pages, PageFile(doc, p)), page.title + doc.extension,
                     [lngCurWork, address = page.address](const std::string& file) {
                       return mc::GetPageData(lngCurWork, address, file, "GET", "", nullptr, nullptr);
                     }};
    });
    if (end == PageLoop::End::kStopped) result = false;
    if (end != PageLoop::End::kAll) return;
  }
  if (lngCurWork != wtDownDoc || !loop.Whole()) return;
  // A document that could not be written, or does not open, leaves the item undone.
  MergeDocument(lngCurWork, loop.Files());
}

}  // namespace

void DownDoc(int32_t lngCurWork, bool& result, com::DictionaryRef& firstPages) {
  FirstPagesHandOver handOver(firstPages);
  std::vector<Document> docs;
  CaseInfo& c = ThreadCase();
  const std::string key = CaseKey(c.URL());
  if (key.empty() || !ListDocuments(c, key, docs)) return;
  if (docs.empty()) {
    NoDocument();
    return;
  }
  FetchPages(lngCurWork, result, docs, handOver);
}

void DownDocFrontPage(int32_t lngCurWork, com::DictionaryRef& firstPages,
                      const std::function<void(int32_t)>& downDoc) {
  FrontPageFromFirstPages(lngCurWork, firstPages, true, downDoc,
                          [lngCurWork](const com::Dictionary& pages, const std::string& frontPage) {
                            const int32_t type = CaseType(ThreadCase());
                            if (IsInventionOrModel(type))
                              return MergeFiles(lngCurWork, pages, frontPage, true, nullptr);
                            if (type != ToInt(CaseTypeIDEnum::Design)) return false;
                            korm::clsFileSystem& fs = ThreadFiles();
                            const std::string firstImage = fs.BuildPath(PagesFolder(), "000001.jpg");
                            if (!PageFileWhole(firstImage)) return false;
                            if (mc::ConvertImageToPDF(firstImage, frontPage)) return true;
                            mc::AddErrInfo(lngCurWork, ThreadAdapterState().Err_ConvertImageToPDF);
                            return false;
                          });
}

}  // namespace brivo::adapters::cprs
