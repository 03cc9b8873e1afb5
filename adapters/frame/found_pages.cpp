#include "adapters/frame/found_pages.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "adapters/frame/file_check_process.h"
#include "adapters/frame/file_claim.h"
#include "adapters/frame/page_loop.h"
#include "checker/file_identity.h"
#include "engine/adapter_runtime.h"

namespace brivo::adapters {

namespace {

// Pages checked in one process: it shares one time bound, so a folder of
// thousands of pages goes in a few.
constexpr std::size_t kPagesAProcess = 100;

// The folder this thread last checked, under which bounds, and its pages
// that passed.
struct FolderPasses {
  std::string key;
  std::map<std::string, check::FileIdentity> passed;
};
thread_local FolderPasses t_folder;

// What a pass depends on beside the file: the folder and the check's bounds.
std::string KeyOf(const std::filesystem::path& folder) {
  const check::Bounds bounds = CheckBounds();
  return folder.string() + "\n" + std::to_string(bounds.pages) + "\n" + std::to_string(bounds.memoryMiB) + "\n" +
         std::to_string(bounds.cpuSeconds);
}

// The page files a folder holds (named as a PDF or a picture), in name order.
std::vector<std::pair<std::string, FileKind>> PageFiles(const std::filesystem::path& folder) {
  std::vector<std::pair<std::string, FileKind>> pages;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // A link found at a page's name is no page of the case.
    std::error_code kindEc;
    if (!it->is_regular_file(kindEc) || it->is_symlink(kindEc)) continue;
    const std::string file = it->path().string();
    if (const FileKind kind = DownloadKind(file); kind != FileKind::kAny) pages.emplace_back(file, kind);
    if (pages.size() > static_cast<std::size_t>(DocPageBound())) break;
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

void CheckFolder(const std::filesystem::path& folder) {
  const std::vector<std::pair<std::string, FileKind>> pages = PageFiles(folder);
  // One page is checked as well by its own check.
  if (pages.size() < 2) return;
  for (std::size_t from = 0; from < pages.size(); from += kPagesAProcess) {
    const std::vector<std::pair<std::string, FileKind>> part(
        pages.begin() + static_cast<std::ptrdiff_t>(from),
        pages.begin() + static_cast<std::ptrdiff_t>(std::min(pages.size(), from + kPagesAProcess)));
    const auto opened = OpenTogether(part);
    for (std::size_t n = 0; n < part.size(); ++n) {
      if (opened[n]) t_folder.passed[part[n].first] = *opened[n];
    }
  }
}

}  // namespace

bool PassedWithItsFolder(const std::string& file) {
  const std::string& pagesFolder = ThreadAdapterState().g_DownloadSettings.g_strPagesFolder;
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  if (pagesFolder.empty() || folder.filename() != pagesFolder) return false;
  if (const std::string key = KeyOf(folder); t_folder.key != key) {
    t_folder = {key, {}};
    CheckFolder(folder);
  }
  const auto pass = t_folder.passed.find(file);
  if (pass == t_folder.passed.end()) return false;
  if (!check::NotTheFileChecked(file, pass->second).empty()) {
    t_folder.passed.erase(pass);
    return false;
  }
  return true;
}

}  // namespace brivo::adapters
