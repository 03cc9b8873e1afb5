#include "adapters/east_asia/tw_po_documents.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "adapters/east_asia/east_asia_pages.h"
#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "adapters/us_commonwealth/single_file_documents.h"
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

std::string Five(int32_t n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%05d", n);
  return digits;
}

}  // namespace

void DownDoc(const Profile& profile, int32_t lngCurWork, bool& result, com::DictionaryRef& frontPageFiles) {
  eastasia::FrontPageHandOver handOver(lngCurWork, frontPageFiles);
  const CaseFolders folders = MakeCaseFolders();
  const auto tabs = DocumentTabs(profile);
  if (tabs.empty()) {
    NoDocument();
    return;
  }
  handOver.documents = static_cast<int32_t>(tabs.size());
  handOver.files = com::Dictionary::Create();
  com::Dictionary& files = *handOver.files;
  int32_t total = 0;
  bool whole = true;
  for (std::size_t j = 0; j < tabs.size() && whole; ++j) {
    const auto& [link, label] = tabs[j];
    whole = false;
    const auto viewer = FirstGroup(link.GetAttribute("onclick").value_or(""), "harder\\(this,'(.*?)',");
    if (!viewer || !Fetch(*viewer)) break;
    const std::string frames = eastasia::LastResponseText();
    const auto left = FirstGroup(frames, "(http.*?) name=\"LEFT\"");
    const auto pdfPath = FirstGroup(frames, "src=(.*)/.*.name=\"PDF");
    if (!left || !pdfPath || !Fetch(*left)) break;
    const auto count = FirstGroup(eastasia::LastResponseText(), profile.pageCount);
    if (!count) break;
    const int32_t pages = com::Variant(Trimmed(*count)).ToInt32();
    total += pages;
    const std::string prefix = clsBllMain::GetServerFromHttp(*left, false) + *pdfPath + "/";
    const int32_t last = lngCurWork == wtDownDocFrontPage ? std::min(pages, 1) : pages;
    for (int32_t p = 1; p <= last; ++p) {
      if (!ReportPageProgress(lngCurWork, static_cast<int32_t>(files.Count()) + 1, total)) {
        result = false;
        return;
      }
      eastasia::ListPageFile(lngCurWork, prefix + Five(p) + ".pdf",
                             ThreadFiles().BuildPath(folders.pages, std::to_string(j) + Five(p) + ".pdf"),
                             label + "_" + std::to_string(p) + ".pdf", files);
    }
    whole = true;
  }
  if (whole && total == 0) {
    NoDocument();
    return;
  }
  if (whole) eastasia::MergeWhenWhole(lngCurWork, files, total, folders.download);
}

}  // namespace brivo::adapters::twpo
