#include "adapters/cn_database/cnipr_documents.h"

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/cn_database/cnipr_record_page.h"
#include "adapters/cn_database/cnipr_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/design_picture.h"
#include "adapters/frame/work_item.h"

namespace brivo::adapters::cnipr {
namespace mc = modCommon;

namespace {

// One publication the page's script lists.
struct Publication {
  std::string path;
  std::string label;
  int32_t pages = 0;
  int32_t index = 0;
};

struct Source {
  std::string_view pathVar;
  std::string_view pagesVar;
  std::string_view label;
};
constexpr Source kSources[] = {{"gktifpath", "gktiftotalpages", "申请公布"},
                               {"sqtifpath", "sqtiftotalpages", "授权公布"}};

// The publications with a path and a numeric page count, in index order; a
// path listed twice keeps its place and takes the later entry. Under the
// latest-document mode only the last stays.
std::vector<Publication> Publications() {
  std::vector<Publication> list;
  for (int32_t index = 0; index < 2; ++index) {
    const Source& source = kSources[index];
    const std::string path = ScriptText(source.pathVar);
    if (path.empty()) continue;
    const com::Variant count(ScriptText(source.pagesVar));
    if (!count.IsNumeric()) continue;
    Publication p{path, std::string(source.label), count.ToInt32(), index};
    bool replaced = false;
    for (Publication& known : list) {
      if (known.path != path) continue;
      known = p;
      replaced = true;
    }
    if (!replaced) list.push_back(p);
  }
  if (clsBllMain::GetDownDocParam(ThreadAdapterState().g_lngWorkType) == ddpLatest)
    while (list.size() > 1) list.erase(list.begin());
  return list;
}

// Page file of a document: its index, then the page with five digits.
std::string PageFile(int32_t index, int32_t page) {
  char text[32];
  std::snprintf(text, sizeof text, "%d%05d", index, page);
  return text;
}

// Page name on the picture server: six digits.
std::string ServerPage(int32_t page) {
  char text[32];
  std::snprintf(text, sizeof text, "%06d", page);
  return text;
}

std::string CheckCode() {
  thread_local std::mt19937 random{std::random_device{}()};
  return std::to_string(std::uniform_int_distribution<int>(0, 999)(random));
}

void NoDocuments(CaseInfo& c) {
  c.SetDocFStatusID("2");
  c.SetDocStatusID("2");
  mc::SetWorkDone(wtDownDocFrontPage);
  mc::SetWorkDone(wtDownDoc);
}

bool FileExists(const std::string& file) { return ThreadFiles().FileExists(file); }

}  // namespace

void DownDoc(int32_t lngCurWork, bool& result) {
  AdapterState& s = ThreadAdapterState();
  CaseInfo& c = ThreadCase();
  const int32_t kind = RecordKind();
  if (kind == kNoDetailTable || kind == kPatentNumber) {
    NoDocuments(c);
    return;
  }
  const std::string url = ScriptText("url");
  const std::string server = url.empty() ? CaseServer(kPictureServer) + "/" : clsBllMain::GetServerFromHttp(url, false);
  const char* extension = kind == kRegular ? ".tif" : ".jpg";
  const CaseFolders folders = MakeCaseFolders();
  korm::clsFileSystem& fs = ThreadFiles();

  const std::vector<Publication> publications = Publications();
  const auto headers = com::Dictionary::Create();
  headers->Add(com::Variant("Use-Contrl"), com::Variant(CaseServer(kUseContrl)));
  headers->Add(com::Variant("Use-Agent"), com::Variant(CaseServer(kUseAgent)));
  const auto pageFiles = com::Dictionary::Create();
  int32_t total = 0;
  for (const Publication& p : publications) {
    total += p.pages;
    const std::string address = server + p.path + "/";
    for (int32_t page = 1; page <= p.pages; ++page) {
      if (!ReportPageProgress(lngCurWork, static_cast<int32_t>(pageFiles->Count()) + 1, total)) {
        result = false;
        return;
      }
      const std::string file = fs.BuildPath(folders.pages, PageFile(p.index, page) + extension);
      const com::Variant title(p.label + "_" + std::to_string(page) + extension);
      if (mc::IsCacheFileValid(file, lngCurWork)) {
        pageFiles->Set(com::Variant(file), title);
      } else {
        headers->Set(com::Variant("Check-Code"), com::Variant(CheckCode()));
        const std::string pageUrl = address + ServerPage(page) + extension;
        if (mc::GetPageData(lngCurWork, pageUrl, file, "GET", "", headers.get(), nullptr))
          pageFiles->Set(com::Variant(file), title);
      }
      if (lngCurWork == wtDownDocFrontPage) break;
    }
  }
  if (total == 0) {
    NoDocuments(c);
    return;
  }
  if (static_cast<int32_t>(pageFiles->Count()) != total) return;
  mc::MergeFilestoPDF(pageFiles.get(), fs.BuildPath(folders.download, s.g_DownloadSettings.g_strDocFile), false,
                      nullptr);
  c.SetDocStatusID("1");
  mc::SetWorkDone(lngCurWork);
}

void DownDocFrontPage(int32_t lngCurWork, const MemberCall& downDoc) {
  AdapterState& s = ThreadAdapterState();
  CaseInfo& c = ThreadCase();
  korm::clsFileSystem& fs = ThreadFiles();
  const std::string download = DownloadFolder();
  const std::string pages = fs.BuildPath(download, s.g_DownloadSettings.g_strPagesFolder);
  const std::string frontPage = fs.BuildPath(download, s.g_DownloadSettings.g_strDocFrontPageFile);

  if (RecordKind() == kDesign) {
    const std::string first = fs.BuildPath(pages, "000001.jpg");
    if (!mc::IsCacheFileValid(first, lngCurWork)) downDoc(lngCurWork);
    if (!FileExists(first)) return;
    if (mc::ConvertImageToPDF(first, frontPage)) {
      c.SetDocFStatusID("1");
      mc::SetWorkDone(lngCurWork);
    } else {
      mc::AddErrInfo(lngCurWork, s.Err_ConvertImageToPDF);
    }
    return;
  }

  const auto firstPages = com::Dictionary::Create();
  for (const Publication& p : Publications()) {
    firstPages->Set(com::Variant(fs.BuildPath(pages, PageFile(p.index, 1) + ".tif")),
                    com::Variant(p.label + "_1.tif"));
  }
  // No publication listed: the case has no front page, rather than an
  // empty file marked as made.
  if (firstPages->Empty()) {
    c.SetDocFStatusID("2");
    mc::SetWorkDone(lngCurWork);
    return;
  }
  const auto all = [&](bool (*test)(const std::string&, int32_t), int32_t bit) {
    for (const com::Variant& file : firstPages->Keys())
      if (!test(file.ToString(), bit)) return false;
    return true;
  };
  const auto cached = [](const std::string& file, int32_t bit) { return mc::IsCacheFileValid(file, bit); };
  const auto exists = [](const std::string& file, int32_t) { return FileExists(file); };
  if (!all(cached, lngCurWork)) {
    downDoc(lngCurWork);
    if (!all(exists, lngCurWork)) return;
  }
  mc::MergeFilestoPDF(firstPages.get(), frontPage, true, nullptr);
  c.SetDocFStatusID("1");
  mc::SetWorkDone(lngCurWork);
}

void DownAbstractPic(int32_t lngCurWork, const MemberCall& frontPage) {
  const ThumbnailAtEnd thumbnail;
  const int32_t kind = RecordKind();
  if (kind == kDesign) {
    PictureFromFirstDesignPage(lngCurWork, [&] { frontPage(wtDownDocFrontPage); });
    return;
  }
  const std::string address = kind == kRegular ? ScriptText("url") : std::string();
  mc::DownAbstractPic(address, lngCurWork, "", "GET", "", nullptr);
}

}  // namespace brivo::adapters::cnipr
