#include "adapters/east_asia/kr_po_documents.h"

#include <vector>

#include "adapters/east_asia/east_asia_pages.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/front_page.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/documents.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters::krpo {
namespace mc = modCommon;
using eastasia::FirstGroup;

namespace {

constexpr const char* kFullTextLink = "(goExaminedFullText|goFullTextUnexaminedFullText)\\('(.*?)','(.*?)'\\)";

// The documents of the "top" frame page: "<kind>:<title>" -> application number.
com::DictionaryRef FullTextLinks(const html::Document& top) {
  auto documents = com::Dictionary::Create();
  for (const html::Node& a : top.GetElementsByTagName("a")) {
    std::string kind, number, second;
    if (!ThreadCommon().RegMatch(a.GetAttribute("href").value_or(""), kFullTextLink, kind, number, second)) continue;
    documents->Set(com::Variant(second + ":" + a.GetAttribute("title").value_or("")), com::Variant(number));
  }
  return documents;
}

}  // namespace

void DownDoc(int32_t lngCurWork, bool& result, const std::string& topFrame, com::DictionaryRef& frontPageFiles) {
  FirstPagesHandOver handOver(frontPageFiles);
  if (!mc::GetHtmlPage(topFrame, "GET", "", "", true, nullptr, false)) return;
  const CaseFolders folders = MakeCaseFolders();
  const com::DictionaryRef documents = FullTextLinks(*ThreadAdapterState().g_HtmlDoc);
  handOver.documents = static_cast<std::size_t>(documents->Count());
  if (documents->Count() == 0) {
    NoDocument();
    return;
  }
  const std::string pageURL = ThreadAdapterState().g_Site ? ThreadAdapterState().g_Site->PageURL() : std::string();
  handOver.firstPages = com::Dictionary::Create();
  com::Dictionary& files = *handOver.firstPages;
  int32_t reached = 0;
  for (const auto& [keyVariant, item] : *documents) {
    const int32_t j = reached;
    const std::string key = keyVariant.ToString();
    const std::string kind = key.substr(0, key.find(':'));
    const std::string title = key.substr(key.find(':') + 1);
    const std::string viewer = eastasia::FullUrl(
        "/pateng/biblio/biblioMain_pdfAcrobat.jsp?applno=" + item.ToString() + "&pub_reg=" + kind, pageURL);
    if (!mc::GetHtmlPage(viewer, "GET", "", "", false, nullptr, false)) return;
    const auto pdf = FirstGroup(eastasia::LastResponseText(), "\\<iframe.*?src=\"(.*?)\" ");
    if (!pdf) return;
    ++reached;
    if (!ReportPageProgress(lngCurWork, static_cast<int32_t>(files.Count()) + 1, reached)) {
      result = false;
      return;
    }
    eastasia::ListPageFile(lngCurWork, eastasia::FullUrl(*pdf, pageURL),
                           ThreadFiles().BuildPath(folders.pages, eastasia::DocumentFileName(j)), title + "_1.pdf",
                           files);
  }
  eastasia::MergeWhenWhole(lngCurWork, files, reached, folders.download);
}

}  // namespace brivo::adapters::krpo
