/*
 * Downloads the case's document one PDF per page and merges the pages into a single file. DownDoc
 * takes the page count and a base address from the viewer page, and collects the files it holds in
 * a dictionary from path to name. The merge runs only when that dictionary has as many entries as
 * the viewer has pages.
 */
#include "adapters/europe/epo_documents.h"

#include <cstdio>
#include <string>

#include "adapters/europe/epo_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/replace_text.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters::epo {
namespace mc = modCommon;

namespace {

// The closing "&" is part of the match, so "&pageNumber=10&" is not taken for page 1.
constexpr std::string_view kFirstPage = "&pageNumber=1&";

// Zero padding makes name order the same as page order: page 12 is "000012.pdf".
std::string PageFileName(int32_t page) {
  char name[32];
  std::snprintf(name, sizeof name, "%06d.pdf", page);
  return name;
}

// The viewer's address of one page: every "&pageNumber=1&" of the base address numbered.
std::string PageAddress(std::string base, int32_t page) {
  return ReplaceText(std::move(base), kFirstPage, "&pageNumber=" + std::to_string(page) + "&");
}

// Both work items are closed whichever was asked for, as both depend on the same viewer link.
void NoDocument(CaseInfo& c) {
  c.SetDocFStatusID("2");
  c.SetDocStatusID("2");
  mc::SetWorkDone(wtDownDocFrontPage);
  mc::SetWorkDone(wtDownDoc);
}

}  // namespace

void DownDoc(int32_t lngCurWork, bool& result) {
  CaseInfo& c = ThreadCase();
  const std::string viewer = CaseMenuLink("Original document");
  if (viewer.empty()) {
    NoDocument(c);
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
  // Without the page marker PageAddress would give the same address for each page, so the base is
  // refused here.
  if (pages == 0 || base.find(kFirstPage) == std::string::npos) {
    ParsingFormat(lngCurWork, "DownDoc", kClassName);
    return;
  }

  const CaseFolders folders = MakeCaseFolders();
  korm::clsFileSystem& fs = ThreadFiles();
  const com::DictionaryRef files = com::Dictionary::Create();
  for (int32_t p = 1; p <= pages; ++p) {
    // Progress counts the files held, not p: if page 2 fails, page 3 is reported as 2.
    if (!ReportPageProgress(lngCurWork, static_cast<int32_t>(files->Count()) + 1, pages)) {
      result = false;
      return;
    }
    const std::string name = PageFileName(p);
    const std::string file = fs.BuildPath(folders.pages, name);
    // A valid file from an earlier run is used again, so a repeat fetches only the other pages.
    if (mc::IsCacheFileValid(file, lngCurWork) ||
        mc::GetPageData(lngCurWork, PageAddress(base, p), file, "GET", "", nullptr, nullptr))
      files->Add(com::Variant(file), com::Variant(name));
    // The first-page item stops here, so it reaches the merge only for a document of one page.
    if (lngCurWork == wtDownDocFrontPage) break;
  }
  if (static_cast<int32_t>(files->Count()) != pages) return;
  // A merge that fails leaves the item undone, for its closing rule to report.
  if (!mc::MergeFilestoPDF(files.get(), fs.BuildPath(folders.download, s.g_DownloadSettings.g_strDocFile), false,
                           nullptr))
    return;
  c.SetDocStatusID("1");
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters::epo
