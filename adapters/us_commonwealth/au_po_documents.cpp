#include "adapters/us_commonwealth/au_po_documents.h"

#include <optional>
#include <string>

#include "adapters/frame/case_objects.h"
#include "adapters/frame/documents.h"
#include "adapters/frame/front_page.h"
#include "adapters/frame/page_loop.h"
#include "adapters/frame/work_item.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

// The links to the published documents; none when the page has no list.
std::optional<html::NodeList> DocumentLinks() {
  try {
    const auto list = mc::HtmlDoc().GetElementById("publishedSpecHistory");
    if (!list) return std::nullopt;
    return list->GetElementsByTagName("A");
  } catch (const com::ComError&) {
    return std::nullopt;  // a page that cannot be read has no list either
  }
}

}  // namespace

void AuDownDoc(int32_t lngCurWork, bool& result, com::DictionaryRef& frontPageFiles) {
  CaseInfo& c = ThreadCase();
  FirstPagesHandOver handOver(frontPageFiles);
  int32_t links = 0;

  korm::clsFileSystem& fs = ThreadFiles();
  const CaseFolders folders = MakeCaseFolders();
  const std::string& pagesFolder = folders.pages;

  const auto collection = DocumentLinks();
  if (!collection) {
    NoDocument();
    return;
  }
  const com::DictionaryRef files = com::Dictionary::Create();
  handOver.firstPages = files;
  handOver.documents = static_cast<std::size_t>(collection->Length());
  for (const html::Node& link : *collection) {
    const int32_t j = links;
    std::string address = link.GetAttribute("href").value_or("");
    clsBllMain::GetFullUrl(address, c.URL());
    ++links;
    const std::string label(TrimBlanks(link.InnerText()));
    if (!ReportPageProgress(lngCurWork, static_cast<int32_t>(files->Count()) + 1, links)) {
      result = false;
      return;
    }
    const std::string file = fs.BuildPath(pagesFolder, std::to_string(j) + "00001.pdf");
    if (FetchPageFile(lngCurWork, file, [&](const std::string& target) {
          return mc::GetPageData(lngCurWork, address, target, "GET", "", nullptr, nullptr);
        }))
      files->Add(com::Variant(file), com::Variant(label + "_1.pdf"));
  }
  if (links == 0) {
    NoDocument();
    return;
  }
  if (lngCurWork != wtDownDoc || static_cast<int32_t>(files->Count()) != links) return;
  // A merge that failed or does not open leaves the item undone: its closing rule reports it.
  MergeDocument(wtDownDoc, *files);
}

}  // namespace brivo::adapters
