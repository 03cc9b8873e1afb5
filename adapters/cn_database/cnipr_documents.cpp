/*
 * Fetches the publications of the current record page by page, and derives the front page and the
 * abstract picture. The record kind read from the page steers each entry point, and Publications
 * turns script variables of that page into the list that DownDoc and DownDocFrontPage share.
 * DownDoc names its files with PageFile and DownDocFrontPage builds the same names to find first
 * pages, so the two must agree. One PageLoop spans the publications, and its totals decide between
 * no document and a merge.
 */
#include "adapters/cn_database/cnipr_documents.h"

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/cn_database/cnipr_record_page.h"
#include "adapters/cn_database/cnipr_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/design_picture.h"
#include "adapters/frame/thumbnail.h"
#include "adapters/frame/documents.h"
#include "adapters/frame/front_page.h"
#include "adapters/frame/page_loop.h"
#include "adapters/frame/work_item.h"

namespace brivo::adapters::cnipr {
namespace mc = modCommon;

namespace {

// One publication the page's script lists.
struct Publication {
  std::string path;
  std::string label;
  std::string pages;  // the page count as the script gives it
  // Position in kSources. It starts the page file name, which keeps page 1 of the two publications
  // apart: "000001" and "100001".
  int32_t index = 0;
};

struct Source {
  std::string_view pathVar;
  std::string_view pagesVar;
  std::string_view label;
};
constexpr Source kSources[] = {{"gktifpath", "gktiftotalpages", "申请公布"},
                               {"sqtifpath", "sqtiftotalpages", "授权公布"}};

// The publications with a path and a page count, in index order; a path
// listed twice keeps its place and takes the later entry. Under the
// latest-document mode only the last stays.
std::vector<Publication> Publications() {
  std::vector<Publication> list;
  for (int32_t index = 0; index < 2; ++index) {
    const Source& source = kSources[index];
    const std::string path = ScriptText(source.pathVar);
    if (path.empty()) continue;
    Publication p{path, std::string(source.label), ScriptText(source.pagesVar), index};
    bool replaced = false;
    // When both variables hold the same path, the list ends with one entry that carries the second
    // label and index 1, so its files start with "1".
    for (Publication& known : list) {
      if (known.path != path) continue;
      known = p;
      replaced = true;
    }
    if (!replaced) list.push_back(p);
  }
  // Erasing from the front leaves the entry with the highest index. It keeps that index, so a lone
  // grant publication still starts at "100001".
  if (clsBllMain::GetDownDocParam(ThreadAdapterState().g_lngWorkType) == ddpLatest)
    while (list.size() > 1) list.erase(list.begin());
  return list;
}

// Page file of a document: its index, then the page with five digits.
std::string PageFile(int32_t index, int32_t page) { return std::to_string(index) + Padded(page, 5); }

// The generator is seeded once per thread, so threads share no state. The number is not padded: 7
// gives "7".
std::string CheckCode() {
  thread_local std::mt19937 random{std::random_device{}()};
  return std::to_string(std::uniform_int_distribution<int>(0, 999)(random));
}

}  // namespace

// Result is only ever set to False here, after a stop; in other cases the caller's value stays. An
// unreadable page count or an early end of the loop returns before the merge.
void DownDoc(int32_t lngCurWork, bool& result) {
  const int32_t kind = RecordKind();
  if (kind == kNoDetailTable || kind == kPatentNumber) {
    NoDocument();
    return;
  }
  const std::string url = ScriptText("url");
  // Either way the server must end in a slash, because the publication's path is appended
  // directly.
  const std::string server = url.empty() ? CaseServer(kPictureServer) + "/" : clsBllMain::GetServerFromHttp(url, false);
  const char* extension = kind == kRegular ? ".tif" : ".jpg";
  const CaseFolders folders = MakeCaseFolders();
  korm::clsFileSystem& fs = ThreadFiles();

  const auto headers = com::Dictionary::Create();
  headers->Add(com::Variant("Use-Contrl"), com::Variant(CaseServer(kUseContrl)));
  headers->Add(com::Variant("Use-Agent"), com::Variant(CaseServer(kUseAgent)));
  PageLoop loop(lngCurWork, kClassName);
  for (const Publication& p : Publications()) {
    const std::optional<int32_t> count = ReadPageCount(p.pages, lngCurWork, kClassName);
    if (!count) return;
    const std::string address = server + p.path + "/";
    const PageLoop::End end = loop.Run(*count, [&](int32_t page) {
      // The inner lambda outlives the call that builds it, so it copies page; a reference would
      // dangle. The other captures refer to variables of DownDoc that live through the run.
      return DocPage{fs.BuildPath(folders.pages, PageFile(p.index, page) + extension),
                     p.label + "_" + std::to_string(page) + extension, [&, page](const std::string& file) {
                       // The headers object is shared by the requests, so Set replaces the
                       // previous page's number where Add would meet an existing key.
                       headers->Set(com::Variant("Check-Code"), com::Variant(CheckCode()));
                       return mc::GetPageData(lngCurWork, address + Padded(page, 6) + extension, file, "GET", "",
                                              headers.get(), nullptr);
                     }};
    });
    if (end == PageLoop::End::kStopped) result = false;
    if (end != PageLoop::End::kAll) return;
  }
  if (loop.Total() == 0) {
    NoDocument();
    return;
  }
  // Merging needs the full-document bit and a whole download; a run for the front page only leaves
  // its page files unmerged.
  if (lngCurWork == wtDownDoc && loop.Whole()) MergeDocument(lngCurWork, loop.Files());
}

void DownDocFrontPage(int32_t lngCurWork, const MemberCall& downDoc) {
  AdapterState& s = ThreadAdapterState();
  CaseInfo& c = ThreadCase();
  korm::clsFileSystem& fs = ThreadFiles();
  const std::string download = DownloadFolder();
  const std::string pages = fs.BuildPath(download, s.g_DownloadSettings.g_strPagesFolder);

  if (RecordKind() == kDesign) {
    FrontPageFromFirstImage(lngCurWork, fs.BuildPath(pages, "000001.jpg"), downDoc);
    return;
  }

  const auto firstPages = com::Dictionary::Create();
  // Maps the stored file of each first page to its display name, for example "000001.tif" to
  // "申请公布_1.tif". The indexes differ, so two publications cannot share a key.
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
  FrontPageFromPageFiles(lngCurWork, *firstPages, downDoc);
}

void DownAbstractPic(int32_t lngCurWork, const MemberCall& frontPage) {
  // A named local lives until the function returns, so it covers the design branch as well as the
  // normal one.
  const ThumbnailOnExit thumbnail;
  const int32_t kind = RecordKind();
  if (kind == kDesign) {
    PictureFromFirstDesignPage(lngCurWork, [&] { frontPage(wtDownDocFrontPage); });
    return;
  }
  // Only a regular record passes the script's address on; the remaining kinds pass an empty one.
  const std::string address = kind == kRegular ? ScriptText("url") : std::string();
  mc::DownAbstractPic(address, lngCurWork, "", "GET", "", nullptr);
}

}  // namespace brivo::adapters::cnipr
