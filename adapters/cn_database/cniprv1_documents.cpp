#include "adapters/cn_database/cniprv1_documents.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "adapters/cn_database/cniprv1_site.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"

namespace brivo::adapters::cniprv1 {
namespace mc = modCommon;

namespace {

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
    if (!common.RegMatch(markup, "document\\." + f + "\\.strUrl\\.value = \"(.*?)\";", p.address)) continue;
    if (!common.RegMatch(markup, "document\\." + f + "\\.strPage\\.value = \"(.*?)\";", p.pages)) continue;
    if (!common.RegMatch(markup, "\\<a href=\\\\\"javascript:" + f + "\\(\\);\\\\\"\\>(.*?)\\<", p.label)) continue;
    if (!list.empty() && list.front().address == p.address) {
      list.front() = p;
    } else {
      list.push_back(p);
    }
  }
  return list;
}

void NoDocuments(CaseInfo& c) {
  c.SetDocFStatusID("2");
  c.SetDocStatusID("2");
  mc::SetWorkDone(wtDownDocFrontPage);
  mc::SetWorkDone(wtDownDoc);
}

std::string Digits(int32_t value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

// "Check-Code": a new number from 0 to 9999 before each page fetched.
std::string CheckCode() {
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
  if (lngCurWork == wtDownDoc && mc::IsCacheFileValid(docFile, lngCurWork)) {
    c.SetDocStatusID("1");
    mc::SetWorkDone(lngCurWork);
    return;
  }
  const auto root = mc::HtmlDoc().DocumentElement();
  const std::vector<Publication> list = Publications(root ? root->InnerHTML() : std::string());
  if (list.empty()) {
    NoDocuments(c);
    return;
  }

  const auto pages = com::Dictionary::Create();
  const auto first = com::Dictionary::Create();
  firstPages.reset();
  const auto headers = com::Dictionary::Create();
  headers->Add(com::Variant("Use-Contrl"), com::Variant(UseContrl()));
  headers->Add(com::Variant("Use-Agent"), com::Variant(UseAgent()));
  headers->Add(com::Variant("LIUSER-NAME"), com::Variant(std::string(kGuestName)));

  // Under "latest" only the last publication, with its own index in the names.
  const std::size_t firstIndex = clsBllMain::GetDownDocParam(s.g_lngWorkType) == ddpLatest ? list.size() - 1 : 0;
  int32_t total = 0;
  int32_t documents = 0;
  for (std::size_t index = firstIndex; index < list.size(); ++index) {
    const Publication& p = list[index];
    const std::string base = clsBllMain::GetServerFromHttp(p.address, true);
    const int32_t count = com::Variant(p.pages).ToInt32();
    total += count;
    if (count > 0) ++documents;
    for (int32_t page = 1; page <= count; ++page) {
      if (!ReportPageProgress(lngCurWork, static_cast<int32_t>(pages->Count()) + 1, total)) {
        result = false;
        return;
      }
      const std::string file = fs.BuildPath(folders.pages, std::to_string(index) + Digits(page, 5) + ".tif");
      bool have = mc::IsCacheFileValid(file, lngCurWork);
      if (!have) {
        headers->Set(com::Variant("Check-Code"), com::Variant(CheckCode()));
        have = mc::GetPageData(lngCurWork, base + Digits(page, 6) + ".tif", file, "GET", "", headers.get(), nullptr);
      }
      if (have) {
        const std::string title = p.label + "_" + std::to_string(page) + ".tif";
        pages->Add(com::Variant(file), com::Variant(title));
        if (page == 1) first->Add(com::Variant(file), com::Variant(title));
      }
      if (lngCurWork != wtDownDoc) break;
    }
  }
  if (total == 0) {
    NoDocuments(c);
    return;
  }
  // A publication whose first page is missing leaves the front page to a
  // later run rather than to a front page without it.
  if (static_cast<int32_t>(first->Count()) == documents) firstPages = first;
  if (lngCurWork != wtDownDoc || static_cast<int32_t>(pages->Count()) != total) return;
  mc::MergeFilestoPDF(pages.get(), docFile, false, nullptr);
  c.SetDocStatusID("1");
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters::cniprv1
