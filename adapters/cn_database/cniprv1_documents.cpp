/*
 * Downloads the page images of the publications named in the detail page's script and merges them
 * into the case's document. Publications reads address, label and page count from the markup;
 * DownDoc runs one PageLoop over the chosen publications, so its files, total and first pages
 * cover them together. The same method serves the front page work, which needs the first pages but
 * no merged file.
 */
#include "adapters/cn_database/cniprv1_documents.h"

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "adapters/cn_database/cniprv1_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/documents.h"
#include "adapters/frame/front_page.h"
#include "adapters/frame/page_loop.h"
#include "adapters/frame/work_item.h"

namespace brivo::adapters::cniprv1 {
namespace mc = modCommon;

namespace {

// The address yields the base of the image addresses, and the label goes into the page names
// shown.
struct Publication {
  std::string address;
  std::string label;
  std::string pages;  // the page count as the page's script gives it
};

// The publications the detail page's script names: the application's
// first, then the grant's; one at an address already listed replaces it.
std::vector<Publication> Publications(const std::string& markup) {
  korm::clsCommonMain& common = ThreadCommon();
  std::vector<Publication> list;
  for (const char* form : {"ViewPatent", "ViewAuthPatent"}) {
    const std::string f(form);
    Publication p;
    // A publication counts only when address, page count and link label are all found; one missing
    // match drops it.
    if (!common.RegMatch(markup, "document\\." + f + "\\.strUrl\\.value = \"(.*?)\";", p.address)) continue;
    if (!common.RegMatch(markup, "document\\." + f + "\\.strPage\\.value = \"(.*?)\";", p.pages)) continue;
    // The pattern expects a backslash before each quote, as the link stands inside a string of the
    // page's script.
    if (!common.RegMatch(markup, "\\<a href=\\\\\"javascript:" + f + "\\(\\);\\\\\"\\>(.*?)\\<", p.label)) continue;
    // With two forms at most one entry can be listed by now, so comparing with the front is
    // enough.
    if (!list.empty() && list.front().address == p.address) {
      list.front() = p;
    } else {
      list.push_back(p);
    }
  }
  return list;
}

// "Check-Code": a new number from 0 to 9999 before each page fetched.
std::string CheckCode() {
  // One generator per thread, seeded on its first use.
  thread_local std::mt19937 random{std::random_device{}()};
  return std::to_string(std::uniform_int_distribution<int32_t>(0, 9999)(random));
}

}  // namespace

void DownDoc(int32_t lngCurWork, bool& result, com::DictionaryRef& firstPages) {
  const AdapterState& s = ThreadAdapterState();
  CaseInfo& c = ThreadCase();
  korm::clsFileSystem& fs = ThreadFiles();
  const CaseFolders folders = MakeCaseFolders();
  const std::string docFile = fs.BuildPath(folders.download, s.g_DownloadSettings.g_strDocFile);
  // The merged file settles only the full document work; the front page work goes on, as it needs
  // the first pages.
  if (lngCurWork == wtDownDoc && mc::IsCacheFileValid(docFile, lngCurWork)) {
    c.SetDocStatusID("1");
    mc::SetWorkDone(lngCurWork);
    return;
  }
  const auto root = mc::HtmlDoc().DocumentElement();
  const std::vector<Publication> list = Publications(root ? root->InnerHTML() : std::string());
  if (list.empty()) {
    NoDocument();
    return;
  }

  // Created ahead of the later returns; its document count is set only once every chosen
  // publication has run.
  FirstPagesHandOver handOver(firstPages);
  // One dictionary serves all requests, and only "Check-Code" is set anew before each.
  const auto headers = com::Dictionary::Create();
  headers->Add(com::Variant("Use-Contrl"), com::Variant(UseContrl()));
  headers->Add(com::Variant("Use-Agent"), com::Variant(UseAgent()));
  headers->Add(com::Variant("LIUSER-NAME"), com::Variant(std::string(kGuestName)));

  // Under "latest" only the last publication, with its own index in the names.
  const std::size_t firstIndex = clsBllMain::GetDownDocParam(s.g_lngWorkType) == ddpLatest ? list.size() - 1 : 0;
  PageLoop loop(lngCurWork, kClassName);
  handOver.firstPages = loop.FirstPages();
  std::size_t documents = 0;
  for (std::size_t index = firstIndex; index < list.size(); ++index) {
    const Publication& p = list[index];
    const std::string base = clsBllMain::GetServerFromHttp(p.address, true);
    const std::optional<int32_t> count = ReadPageCount(p.pages, lngCurWork, kClassName);
    if (!count) return;
    if (*count > 0) ++documents;
    const PageLoop::End end = loop.Run(*count, [&](int32_t page) {
      // Page 3 of the publication at index 1 is stored as "100003.tif" and fetched as "000003.tif"
      // below the base. The index keeps the pages of two publications apart in the shared folder.
      return DocPage{fs.BuildPath(folders.pages, std::to_string(index) + Padded(page, 5) + ".tif"),
                     p.label + "_" + std::to_string(page) + ".tif", [&, page](const std::string& file) {
                       headers->Set(com::Variant("Check-Code"), com::Variant(CheckCode()));
                       return mc::GetPageData(lngCurWork, base + Padded(page, 6) + ".tif", file, "GET", "",
                                              headers.get(), nullptr);
                     }};
    });
    // Only a stopped loop sets result to False; any other incomplete end just returns, before the
    // hand-over count and the merge.
    if (end == PageLoop::End::kStopped) result = false;
    if (end != PageLoop::End::kAll) return;
  }
  if (loop.Total() == 0) {
    NoDocument();
    return;
  }
  // Known once every publication ran: one that has pages gives a first page.
  handOver.documents = documents;
  // A document is merged only from a whole set of pages, and never for the front page work.
  if (lngCurWork == wtDownDoc && loop.Whole()) MergeDocument(lngCurWork, loop.Files());
}

}  // namespace brivo::adapters::cniprv1
