#include "adapters/us_commonwealth/ca_cpd_documents.h"

#include <optional>
#include <string>

#include "adapters/frame/case_objects.h"
#include "adapters/frame/documents.h"
#include "adapters/frame/page_loop.h"
#include "adapters/frame/work_item.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

std::string SectionFile(int32_t row) { return Padded(row, 6) + ".pdf"; }

struct Section {
  std::string title;
  std::string address;
};

// A row whose title or link cannot be read has no address.
Section SectionOf(const html::Node& row) {
  Section section;
  try {
    const auto cell = row.Cells().Item(1);
    if (!cell) return section;
    section.title = cell->InnerText();
    if (const auto link = cell->GetElementsByTagName("A").Item(0))
      section.address = link->GetAttribute("href").value_or("");
  } catch (const com::ComError&) {
    section.address.clear();
  }
  return section;
}

}  // namespace

void CaDownDoc(int32_t lngCurWork, bool& result) {
  CaseInfo& c = ThreadCase();
  const auto table = mc::HtmlDoc().GetElementById("viewImages");
  if (!table) {
    NoDocument();
    return;
  }

  korm::clsFileSystem& fs = ThreadFiles();
  const html::NodeList rows = table->Rows();
  int32_t expected = rows.Length() - 1;
  const CaseFolders folders = MakeCaseFolders();
  const std::string& pagesFolder = folders.pages;

  const com::DictionaryRef sections = com::Dictionary::Create();
  const com::DictionaryRef headers = com::Dictionary::Create();
  headers->Add(com::Variant("Referer"), com::Variant(c.URL()));
  for (int32_t i = 1; i < rows.Length(); ++i) {
    Section section = SectionOf(*rows.Item(i));
    if (section.address.empty()) {
      --expected;
      if (i == 1) {
        c.SetDocFStatusID("2");
        mc::SetWorkDone(wtDownDocFrontPage);
      }
    } else {
      clsBllMain::GetFullUrl(section.address, c.URL());
      if (!ReportPageProgress(lngCurWork, static_cast<int32_t>(sections->Count()) + 1, expected)) {
        result = false;
        return;
      }
      const std::string file = fs.BuildPath(pagesFolder, SectionFile(i));
      if (FetchPageFile(lngCurWork, file, [&](const std::string& target) {
            return mc::GetPageData(lngCurWork, section.address, target, "GET", "", headers.get(), nullptr);
          }))
        sections->Add(com::Variant(file), com::Variant(section.title));
    }
    if (lngCurWork == wtDownDocFrontPage) break;
  }
  if (lngCurWork != wtDownDoc) return;
  // A table without any section link lists no document.
  if (expected == 0) {
    NoDocument();
    return;
  }
  if (static_cast<int32_t>(sections->Count()) != expected) return;
  // A merge that failed or does not open leaves the item undone, so the closing rule reports it.
  MergeDocument(lngCurWork, *sections);
}

}  // namespace brivo::adapters
