#include "adapters/us_commonwealth/us_fulltext_documents.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>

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

// The page count of the viewer's "last page" link; 0 without one. A count
// that is not a number fails the item rather than run an unbounded loop.
int32_t LastPage() {
  korm::clsCommonMain& common = ThreadCommon();
  for (const html::Node& image : ThreadHtmlDoc().GetElementsByTagName("img")) {
    if (image.GetAttribute("alt").value_or("") != "last page") continue;
    const auto parent = image.ParentElement();
    std::string count;
    if (!parent || !common.RegMatch(parent->GetAttribute("href").value_or(""), "&PageNum=(.*?)&", count)) continue;
    int32_t pages = 0;
    const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), pages);
    if (count.empty() || ec != std::errc() || end != count.data() + count.size())
      com::Raise(com::kErrTypeMismatch, "DownDoc", "Type mismatch: page count \"" + count + "\"");
    return pages;
  }
  return 0;
}

std::string PageFileName(int32_t page) {
  char name[32];
  std::snprintf(name, sizeof name, "%06d.pdf", page);
  return name;
}

}  // namespace

bool UsDownDoc(UsDatabase database, int32_t lngCurWork, const com::Dictionary* headers,
               com::DictionaryRef& frontPageFiles) {
  // Called for the front page, the list survives only with its one file,
  // whatever ends the call.
  struct KeepOne {
    int32_t bit;
    com::DictionaryRef& kept;
    ~KeepOne() {
      if (bit == wtDownDocFrontPage && kept && kept->Count() != 1) kept.reset();
    }
  } keepOne{lngCurWork, frontPageFiles};

  const UsSite& site = UsSiteOf(database);
  AdapterState& s = ThreadAdapterState();
  if (!s.g_CaseInfo) com::Raise(com::kErrObjectNotSet, "g_CaseInfo");
  CaseInfo& c = *s.g_CaseInfo;
  korm::clsFileSystem& fs = *ThreadCommon().g_fsN();
  korm::dal::ClassMapRef cm;
  const std::string folder = mc::GetIPFolder(cm, "", c, true) + s.g_DownloadSettings.g_strDownFolder;

  const std::string link = ViewerLink(site);
  if (link.empty()) {
    mc::AddErrInfo(lngCurWork, s.Err_ParsingFormat);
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
  if (!wholeDocument) pages = LastPage();

  std::string source;
  if (const auto embedded = ThreadHtmlDoc().GetElementsByTagName("debme").Item(0))
    source = OnImageServer(embedded->GetAttribute("src").value_or(""));
  if (!wholeDocument) source = clsBllMain::GetServerFromHttp(source, true);

  const std::string pagesFolder = fs.BuildPath(folder, s.g_DownloadSettings.g_strPagesFolder);
  if (!fs.FolderExists(folder)) fs.CreateFolder(folder);
  if (!fs.FolderExists(pagesFolder)) fs.CreateFolder(pagesFolder);

  const com::DictionaryRef pageFiles = com::Dictionary::Create();
  frontPageFiles = com::Dictionary::Create();
  for (int32_t page = 1; page <= pages; ++page) {
    if (!ReportPageProgress(lngCurWork, static_cast<int32_t>(pageFiles->Count()) + 1, pages)) return false;
    const std::string name = PageFileName(page);
    const std::string file = fs.BuildPath(pagesFolder, name);
    const std::string url = wholeDocument ? source : source + std::to_string(page) + ".pdf";
    if (mc::IsCacheFileValid(file, lngCurWork) || mc::GetPageData(lngCurWork, url, file, "GET", "", nullptr, nullptr)) {
      pageFiles->Add(com::Variant(file), com::Variant(name));
      if (page == 1) frontPageFiles->Add(com::Variant(file), com::Variant(name));
    }
    if (lngCurWork == wtDownDocFrontPage) break;
  }

  if (pages == 0) {
    c.SetDocFStatusID("2");
    c.SetDocStatusID("2");
    mc::SetWorkDone(wtDownDocFrontPage);
    mc::SetWorkDone(wtDownDoc);
    return true;
  }
  if (lngCurWork != wtDownDoc || static_cast<int32_t>(pageFiles->Count()) != pages) return true;
  const std::string document = fs.BuildPath(folder, s.g_DownloadSettings.g_strDocFile);
  if (pages == 1) {
    fs.CopyFile(pageFiles->Keys().front().ToString(), document, true, true);
  } else {
    mc::MergeFilestoPDF(pageFiles.get(), document, false, nullptr);
  }
  c.SetDocStatusID("1");
  mc::SetWorkDone(lngCurWork);
  return true;
}

}  // namespace brivo::adapters
