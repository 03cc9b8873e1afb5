// The full document: every page of every full-document instance of the
// images answers, fetched as a one-page PDF by its range header, merged
// with a bookmark per section; the first page of each instance is kept for
// the front page (the frame merges those).

#include <cstdio>
#include <string>
#include <vector>

#include "adapters/europe/epo_ops_answers.h"
#include "adapters/europe/epo_ops_server.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

constexpr const char* kClassName = "clsEPO_OPSServer";

std::vector<xml::Node> FullDocuments(const std::vector<std::pair<std::string, xml::Document>>& answers) {
  std::vector<xml::Node> instances;
  for (const auto& [key, answer] : answers) {
    for (const xml::Node& instance :
         answer.SelectNodes("/ops:world-patent-data/ops:document-inquiry/ops:inquiry-result/"
                            "ops:document-instance[@desc='FullDocument']")) {
      instances.push_back(instance);
    }
  }
  return instances;
}

// "000001.pdf" for page 1 of instance 0, "100012.pdf" for page 12 of instance 1.
std::string PageFileName(size_t ordinal, int32_t page) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%05d", page);
  return std::to_string(ordinal) + digits + ".pdf";
}

std::string PageLabel(int32_t page) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06d", page);
  return std::string(digits) + ".pdf";
}

int32_t PageCount(const xml::Node& instance) {
  const std::optional<std::string> pages = instance.GetAttribute("number-of-pages");
  if (!pages) com::Raise(com::kErrInvalidUseOfNull, kClassName, "Invalid use of Null: number-of-pages");
  return com::Variant(*pages).ToInt32();
}

}  // namespace

void clsEPO_OPSServer::DownDocBody(int32_t lngCurWork, bool& result) {
  AdapterState& s = ThreadAdapterState();
  size_t instanceCount = 0;
  // A first-pages run that missed a first page leaves the front page nothing.
  struct TrimFrontPages {
    int32_t lngCurWork;
    com::DictionaryRef& kept;
    const size_t& instances;
    ~TrimFrontPages() {
      if (lngCurWork == wtDownDocFrontPage && kept && kept->Count() != instances) kept.reset();
    }
  } trim{lngCurWork, m_dicFrontPageFiles, instanceCount};

  const auto noDocument = [&s] {
    if (!s.g_CaseInfo) com::Raise(com::kErrObjectNotSet, kClassName);
    s.g_CaseInfo->SetDocFStatusID("2");
    s.g_CaseInfo->SetDocStatusID("2");
    mc::SetWorkDone(wtDownDocFrontPage);
    mc::SetWorkDone(wtDownDoc);
  };
  if (GetImageDoc() == -404) return noDocument();
  const std::vector<xml::Node> instances = FullDocuments(*m_dicImageDocs);
  instanceCount = instances.size();
  if (instances.empty()) return noDocument();

  korm::clsFileSystem& fs = *s.g_Common->g_fsN();
  korm::dal::ClassMapRef cm;
  const std::string downFolder = mc::GetIPFolder(cm, "", *s.g_CaseInfo, true) + s.g_DownloadSettings.g_strDownFolder;
  const std::string pagesFolder = fs.BuildPath(downFolder, s.g_DownloadSettings.g_strPagesFolder);
  if (!fs.FolderExists(downFolder)) fs.CreateFolder(downFolder);
  if (!fs.FolderExists(pagesFolder)) fs.CreateFolder(pagesFolder);

  auto headers = com::Dictionary::Create();
  headers->Add(com::Variant("Accept"), com::Variant("application/pdf"));
  headers->Add(com::Variant("X-OPS-Range"), com::Variant("1"));
  headers->Add(com::Variant("Cache-Control"), com::Variant("no-cache"));
  headers->Add(com::Variant("Pragma"), com::Variant("no-cache"));
  AddTokenHeaders(*headers);
  auto pageFiles = com::Dictionary::Create();
  auto bookmarks = com::Dictionary::Create();
  m_dicFrontPageFiles = com::Dictionary::Create();

  int32_t offset = 0;
  for (size_t ordinal = 0; ordinal < instances.size(); ++ordinal) {
    const xml::Node& instance = instances[ordinal];
    for (const xml::Node& section : instance.SelectNodes("ops:document-section")) {
      const std::string title =
          (ordinal == 0 ? std::string() : std::to_string(ordinal)) + epo_ops::AttributeText(section, "name");
      bookmarks->Add(com::Variant(title),
                     com::Variant(com::Variant(epo_ops::AttributeText(section, "start-page")).ToInt32() + offset));
    }
    const int32_t pages = PageCount(instance);
    const int32_t total = offset + pages;
    const std::string url = m_strBaseUrl + epo_ops::AttributeText(instance, "link");
    headers->Set(com::Variant("Accept"), com::Variant("application/pdf"));
    for (int32_t p = 1; p <= pages; ++p) {
      if (!ReportPageProgress(lngCurWork, static_cast<int32_t>(pageFiles->Count()) + 1, total)) {
        result = false;
        return;
      }
      const std::string file = fs.BuildPath(pagesFolder, PageFileName(ordinal, p));
      bool taken = mc::IsCacheFileValid(file, lngCurWork);
      if (!taken) {
        headers->Set(com::Variant("X-OPS-Range"), com::Variant(std::to_string(p)));
        taken = mc::GetPageData(lngCurWork, url, file, "GET", "", headers.get(), nullptr);
      }
      if (taken) {
        pageFiles->Set(com::Variant(file), com::Variant(PageLabel(p)));
        if (p == 1) m_dicFrontPageFiles->Set(com::Variant(file), com::Variant(PageLabel(p)));
      }
      if (lngCurWork == wtDownDocFrontPage) break;
    }
    offset = total;
  }
  if (offset == 0) return noDocument();
  if (lngCurWork == wtDownDoc && static_cast<int32_t>(pageFiles->Count()) == offset) {
    mc::MergeFilestoPDF(pageFiles.get(), fs.BuildPath(downFolder, s.g_DownloadSettings.g_strDocFile), false,
                        bookmarks.get());
    s.g_CaseInfo->SetDocStatusID("1");
    mc::SetWorkDone(lngCurWork);
  }
}

}  // namespace brivo::adapters
