#include "adapters/east_asia/tw_po_documents.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "adapters/east_asia/east_asia_pages.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/documents.h"
#include "adapters/frame/front_page.h"
#include "adapters/frame/page_loop.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/pages.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters::twpo {
namespace mc = modCommon;
using eastasia::FirstGroup;

namespace {

// The published document tabs of the detail page with their labels, in page order.
std::vector<std::pair<html::Node, std::string>> DocumentTabs(const Profile& profile) {
  std::vector<std::pair<html::Node, std::string>> found;
  for (const html::Node& a : mc::HtmlDoc().GetElementsByTagName("A")) {
    const std::string inner = a.InnerHTML();
    for (const DocumentTab& s : profile.documentTabs) {
      if (inner.find(s.image) == std::string::npos) continue;
      found.emplace_back(a, std::string(s.label));
      break;
    }
  }
  return found;
}


}  // namespace

void DownDoc(const Profile& profile, int32_t lngCurWork, bool& result, com::DictionaryRef& frontPageFiles) {
  FirstPagesHandOver handOver(frontPageFiles);
  const CaseFolders folders = MakeCaseFolders();
  const auto tabs = DocumentTabs(profile);
  if (tabs.empty()) {
    NoDocument();
    return;
  }
  handOver.documents = static_cast<std::size_t>(tabs.size());
  PageLoop loop(lngCurWork, profile.className);
  handOver.firstPages = loop.FirstPages();
  bool whole = true;
  for (std::size_t j = 0; j < tabs.size() && whole; ++j) {
    // Named, not a structured binding: the page fetch below captures the label.
    const html::Node& link = tabs[j].first;
    const std::string& label = tabs[j].second;
    whole = false;
    const auto viewer = FirstGroup(link.GetAttribute("onclick").value_or(""), "harder\\(this,'(.*?)',");
    if (!viewer || !Fetch(*viewer)) break;
    const std::string frames = eastasia::LastResponseText();
    const auto left = FirstGroup(frames, "(http.*?) name=\"LEFT\"");
    const auto pdfPath = FirstGroup(frames, "src=(.*)/.*.name=\"PDF");
    if (!left || !pdfPath || !Fetch(*left)) break;
    const auto count = FirstGroup(eastasia::LastResponseText(), profile.pageCount);
    if (!count) break;
    const std::optional<int32_t> pages = ReadPageCount(*count, lngCurWork, profile.className);
    if (!pages) break;
    const std::string prefix = clsBllMain::GetServerFromHttp(*left, false) + *pdfPath + "/";
    const PageLoop::End end = loop.Run(*pages, [&](int32_t p) {
      const std::string url = prefix + Padded(p, 5) + ".pdf";
      return DocPage{ThreadFiles().BuildPath(folders.pages, std::to_string(j) + Padded(p, 5) + ".pdf"),
                     label + "_" + std::to_string(p) + ".pdf", [&, url](const std::string& file) {
                       return mc::GetPageData(lngCurWork, url, file, "GET", "", nullptr, nullptr);
                     }};
    });
    if (end == PageLoop::End::kStopped) result = false;
    whole = end == PageLoop::End::kAll;
  }
  if (whole && loop.Total() == 0) {
    NoDocument();
    return;
  }
  if (whole && loop.Whole()) eastasia::MergeWhenWhole(lngCurWork, loop.Files(), loop.Total(), folders.download);
}

}  // namespace brivo::adapters::twpo
