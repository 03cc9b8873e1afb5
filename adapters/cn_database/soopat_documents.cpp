#include "adapters/cn_database/soopat_documents.h"

#include <cstdio>
#include <string>
#include <vector>

#include "adapters/cn_database/soopat_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/front_page.h"
#include "adapters/frame/work_item.h"

namespace brivo::adapters::soopat {
namespace mc = modCommon;

namespace {

constexpr int32_t kDesign = 4;
constexpr const char* kFirstView = "000001.jpg";

std::string Digits(int32_t value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

int32_t CaseType() { return com::Variant(ThreadCase().CaseTypeID()).ToInt32(); }

// The design's views in page order; a view listed twice is an error.
std::vector<std::string> DesignViews() {
  std::vector<std::string> views;
  if (CaseType() != kDesign) return views;
  const auto block = FirstOfClass(mc::HtmlDoc(), "DesignP", "div");
  if (!block) return views;
  const auto links = com::Dictionary::Create();
  for (const html::Node& a : block->GetElementsByTagName("A")) {
    links->Add(com::Variant(a.Href()), com::Variant(static_cast<int32_t>(links->Count())));
    views.push_back(a.Href());
  }
  return views;
}

}  // namespace

void DownDoc(int32_t lngCurWork, bool& result, com::DictionaryRef& firstPages) {
  // In first-page mode the first views are kept only when every document gave its own.
  struct EndStep {
    int32_t bit;
    com::DictionaryRef& firstPages;
    int32_t documents = 0;
    ~EndStep() {
      if (bit != wtDownDoc && firstPages && static_cast<int32_t>(firstPages->Count()) != documents)
        firstPages.reset();
    }
  } end{lngCurWork, firstPages};

  const AdapterState& s = ThreadAdapterState();
  CaseInfo& c = ThreadCase();
  const std::vector<std::string> views = DesignViews();
  if (views.empty()) {
    c.SetDocFStatusID("2");
    c.SetDocStatusID("2");
    mc::SetWorkDone(wtDownDocFrontPage);
    mc::SetWorkDone(wtDownDoc);
    return;
  }
  end.documents = 1;
  korm::clsFileSystem& fs = ThreadFiles();
  const CaseFolders folders = MakeCaseFolders();
  const auto pages = com::Dictionary::Create();
  firstPages = com::Dictionary::Create();
  const int32_t total = static_cast<int32_t>(views.size());
  for (int32_t n = 1; n <= total; ++n) {
    if (!ReportPageProgress(lngCurWork, static_cast<int32_t>(pages->Count()) + 1, total)) {
      result = false;
      return;
    }
    const std::string file = fs.BuildPath(folders.pages, "0" + Digits(n, 5) + ".jpg");
    if (mc::IsCacheFileValid(file, lngCurWork) ||
        mc::GetPageData(lngCurWork, views[static_cast<std::size_t>(n - 1)], file, "GET", "", nullptr, nullptr)) {
      const std::string title = Digits(n, 6) + ".jpg";
      pages->Add(com::Variant(file), com::Variant(title));
      if (n == 1) firstPages->Add(com::Variant(file), com::Variant(title));
    }
    if (lngCurWork != wtDownDoc) break;
  }
  if (lngCurWork != wtDownDoc || static_cast<int32_t>(pages->Count()) != total) return;
  mc::MergeFilestoPDF(pages.get(), fs.BuildPath(folders.download, s.g_DownloadSettings.g_strDocFile), false, nullptr);
  c.SetDocStatusID("1");
  mc::SetWorkDone(wtDownDoc);
}

void DownDocFrontPage(int32_t lngCurWork, com::DictionaryRef& firstPages,
                      const std::function<void(int32_t)>& downDoc) {
  const std::string frontPage = FrontPageFile();
  if (mc::IsCacheFileValid(frontPage, lngCurWork)) {
    mc::SetWorkDone(lngCurWork);
    return;
  }
  if (!firstPages) downDoc(lngCurWork);
  if (mc::IsWorkDone(lngCurWork) || !firstPages) return;
  CaseInfo& c = ThreadCase();
  if (firstPages->Empty()) {
    c.SetDocFStatusID("2");
    mc::SetWorkDone(lngCurWork);
  } else {
    korm::clsFileSystem& fs = ThreadFiles();
    const std::string firstView = fs.BuildPath(MakeCaseFolders().pages, kFirstView);
    if (fs.FileExists(firstView)) {
      if (mc::ConvertImageToPDF(firstView, frontPage)) {
        c.SetDocFStatusID("1");
        mc::SetWorkDone(lngCurWork);
      } else {
        mc::AddErrInfo(lngCurWork, ThreadAdapterState().Err_ConvertImageToPDF);
      }
    }
  }
  firstPages.reset();
}

void DownAbstractPic(int32_t lngCurWork, bool& result, const std::function<void(int32_t)>& downFrontPage) {
  const AdapterState& s = ThreadAdapterState();
  korm::clsFileSystem& fs = ThreadFiles();
  const CaseFolders folders = MakeCaseFolders();
  const std::string picture = fs.BuildPath(folders.download, s.g_DownloadSettings.g_strAbstractPicFile);
  // The thumbnail follows the picture however the item ends.
  struct EndStep {
    korm::clsFileSystem& fs;
    std::string picture;
    std::string thumbnail;
    ~EndStep() {
      try {
        if (!fs.FileExists(thumbnail) && fs.FileExists(picture)) mc::GenThumbnailImage(picture, thumbnail);
      } catch (const com::ComError&) {
        // The thumbnail is logged by its maker; the item's own status stands.
      }
    }
  } end{fs, picture, fs.BuildPath(folders.download, s.g_DownloadSettings.g_strThumbnailFile)};

  if (CaseType() != kDesign) {
    result = mc::DownAbstractPic("", lngCurWork, ".jpg", "GET", "", nullptr);
    return;
  }
  CaseInfo& c = ThreadCase();
  const std::string firstView = fs.BuildPath(folders.pages, kFirstView);
  if (!mc::IsCacheFileValid(firstView, lngCurWork)) downFrontPage(wtDownDocFrontPage);
  if (fs.FileExists(firstView)) {
    fs.CopyFile(firstView, picture, true, true);
    c.SetAPicStatusID("1");
    mc::SetWorkDone(lngCurWork);
  } else if (c.DocFStatusID() == "2") {
    c.SetAPicStatusID("2");
    mc::SetWorkDone(lngCurWork);
  }
}

}  // namespace brivo::adapters::soopat
