// The full document: every page of every full-document instance of the
// images answers, fetched as a one-page PDF by its range header, merged
// with a bookmark per section; the first page of each instance is kept for
// the front page (the frame merges those) once every instance gave its own.

#include <optional>
#include <string>
#include <vector>

#include "adapters/europe/epo_ops_answers.h"
#include "adapters/europe/epo_ops_server.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/documents.h"
#include "adapters/frame/front_page.h"
#include "adapters/frame/page_loop.h"
#include "engine/adapter_runtime.h"
#include "platform/text/utf16.h"

namespace brivo::adapters {
namespace mc = modCommon;

namespace {

// Turns the held images answers into page files and, for the document item, one merged PDF.
// Control runs from the inquiry through the list of instances to a single PageLoop shared by all
// of them: its running total shifts each later instance's bookmarks, and its files go to the
// merge. An instance that doesn't finish ends the whole run before any merge, so a partial
// document is not built.
constexpr const char* kClassName = "clsEPO_OPSServer";

// Keeps the order of the answers, then document order within each; the position in this list later
// becomes the ordinal in file names and bookmark titles.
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

}  // namespace

void clsEPO_OPSServer::DownDocBody(int32_t lngCurWork, bool& result) {
  FirstPagesHandOver handOver(m_dicFrontPageFiles);
  // A failed inquiry leaves the item undone: the next run asks again.
  if (!ImageInquiryAnswered(lngCurWork)) return;
  // The inquiry has already run above, so this reads its held outcome; -1 is ruled out and only 1
  // or -404 remains.
  if (GetImageDoc() == -404) return NoDocument();
  const std::vector<xml::Node> instances = FullDocuments(*m_dicImageDocs);
  if (instances.empty()) return NoDocument();

  korm::clsFileSystem& fs = ThreadFiles();
  const CaseFolders folders = MakeCaseFolders();

  // A separate dictionary keeps the PDF Accept and the page range out of m_dicHeaders, which the
  // number posts send.
  auto headers = com::Dictionary::Create();
  headers->Add(com::Variant("Accept"), com::Variant("application/pdf"));
  headers->Add(com::Variant("X-OPS-Range"), com::Variant("1"));
  headers->Add(com::Variant("Cache-Control"), com::Variant("no-cache"));
  headers->Add(com::Variant("Pragma"), com::Variant("no-cache"));
  AddTokenHeaders(*headers);
  auto bookmarks = com::Dictionary::Create();

  PageLoop loop(lngCurWork, kClassName);
  handOver.firstPages = loop.FirstPages();
  handOver.documents = instances.size();
  for (size_t ordinal = 0; ordinal < instances.size(); ++ordinal) {
    const xml::Node& instance = instances[ordinal];
    const std::optional<std::string> count = instance.GetAttribute("number-of-pages");
    if (!count) com::Raise(com::kErrInvalidUseOfNull, kClassName, "Invalid use of Null: number-of-pages");
    const std::optional<int32_t> pages = ReadPageCount(*count, lngCurWork, kClassName);
    if (!pages) return;
    // Must be read before this instance's pages run: after a 12-page instance, a section starting
    // at page 3 is bookmarked at 15.
    const int32_t offset = loop.Total();
    for (const xml::Node& section : instance.SelectNodes("ops:document-section")) {
      // The first instance's titles stay bare and later ones get their ordinal in front, so
      // same-named sections have different keys.
      const std::string title =
          (ordinal == 0 ? std::string() : std::to_string(ordinal)) + epo_ops::AttributeText(section, "name");
      const std::optional<int32_t> start =
          ReadPageCount(epo_ops::AttributeText(section, "start-page"), lngCurWork, kClassName);
      if (!start) return;
      bookmarks->Add(com::Variant(title), com::Variant(*start + offset));
    }
    const std::string url = m_strBaseUrl + epo_ops::AttributeText(instance, "link");
    // The ordinal in the path keeps page 7 of two instances from sharing a file.
    const PageLoop::End end = loop.Run(*pages, [&](int32_t p) {
      return DocPage{fs.BuildPath(folders.pages, std::to_string(ordinal) + Padded(p, 5) + ".pdf"),
                     Padded(p, 6) + ".pdf", [&, p](const std::string& file) {
                       // One dictionary serves every page, so the range is overwritten before each
                       // request.
                       headers->Set(com::Variant("Accept"), com::Variant("application/pdf"));
                       headers->Set(com::Variant("X-OPS-Range"), com::Variant(std::to_string(p)));
                       return mc::GetPageData(lngCurWork, url, file, "GET", "", headers.get(), nullptr);
                     }};
    });
    // Other early ends leave result as the caller set it.
    if (end == PageLoop::End::kStopped) result = false;
    if (end != PageLoop::End::kAll) return;
  }
  if (loop.Total() == 0) return NoDocument();
  if (lngCurWork == wtDownDoc && loop.Whole()) MergeDocument(lngCurWork, loop.Files(), bookmarks.get());
}

}  // namespace brivo::adapters
