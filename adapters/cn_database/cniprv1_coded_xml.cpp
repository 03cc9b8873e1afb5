#include "adapters/cn_database/cniprv1_coded_xml.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/frame/case_objects.h"
#include "adapters/frame/work_item.h"
#include "adapters/frame/pages.h"
#include "adapters/frame/site_archives.h"
#include "bll/case_hosts.h"
#include "common/zip_archive.h"
#include "engine/adapter_runtime.h"
#include "platform/fd/file_beside.h"

namespace brivo::adapters::cniprv1 {
namespace mc = modCommon;

namespace {

struct Part {
  std::string code;  // "001-001": channel, full-text type
  std::string body;
  std::size_t xmlName;  // index into the case's XML file names
};

// The parts of one channel's "代码化" link: one per full-text type.
void AddChannel(korm::clsCommonMain& common, const std::string& markup, const std::string& channel,
                const std::string& prefix, std::size_t firstName, std::vector<Part>& parts) {
  std::string arguments, an, pd;
  common.RegMatch(markup, "javascript\\:showXML\\((.*?," + channel + ",.*?)\\).*?\\>代码化\\<", arguments);
  if (!common.RegMatch(arguments, "'(.*?)'," + channel + ",'(.*?)'", an, pd)) return;
  for (std::size_t type = 1; type <= 2; ++type) {
    const std::string body = "strChannelIDs=" + channel + "&an=" + an + "&pd=" + pd +
                             "&ft_type=" + std::to_string(type) + "&strSelect=1";
    parts.push_back({prefix + "-00" + std::to_string(type), body, firstName + type - 1});
  }
}

// The archive as the shell's folder view showed it, with every entry whose
// name would climb out of a folder left out.
class ArchiveView {
 public:
  explicit ArchiveView(std::string path) : path_(std::move(path)) {
    if (auto entries = korm::zip::Entries(path_, SiteArchiveBounds())) {
      for (auto& e : *entries)
        if (korm::zip::IsSafeEntryName(e.name)) entries_.push_back(std::move(e));
    }
  }
  // The first top-level item, when it is a folder.
  std::optional<std::string> FirstFolder() const {
    if (entries_.empty()) return std::nullopt;
    const std::string& name = entries_.front().name;
    const std::string top = name.substr(0, name.find('/'));
    for (const auto& e : entries_)
      if ((e.name == top && e.folder) || e.name.rfind(top + "/", 0) == 0) return top;
    return std::nullopt;
  }
  // The first file right inside folder whose name ends in ".xml".
  std::optional<std::string> FirstXml(const std::string& folder) const {
    const std::string prefix = folder + "/";
    for (const auto& e : entries_) {
      if (e.folder || e.name.rfind(prefix, 0) != 0) continue;
      const std::string rest = e.name.substr(prefix.size());
      if (rest.find('/') == std::string::npos && rest.size() > 4 && rest.compare(rest.size() - 4, 4, ".xml") == 0)
        return e.name;
    }
    return std::nullopt;
  }
  bool Has(const std::string& name) const {
    for (const auto& e : entries_)
      if (!e.folder && e.name == name) return true;
    return false;
  }
  // Writes the entry's bytes to target; False when it does not read or
  // inflates past the bound (the site's archives hold one XML text each, and
  // a larger entry is a failed part).
  bool CopyTo(const std::string& name, const std::string& target) const {
    const korm::zip::Bounds bounds = SiteArchiveBounds();
    const auto bytes = korm::zip::ReadFileEntry(path_, name, bounds);
    if (!bytes) {
      runtime::Log(runtime::NowText() + " clsCNIPRV1Server:DownXML: " + name + " in " + path_ +
                   " does not read or holds more than " + std::to_string(bounds.entryBytes) + " bytes");
      return false;
    }
    if (plat::WriteFileBeside(target, *bytes) != 0) com::Raise(75, "DownXML", "Path/File access error");
    return true;
  }

 private:
  std::string path_;
  std::vector<korm::zip::EntryInfo> entries_;
};

constexpr std::string_view kPlatformXsl = "href=\"xsl/XSL0117new.xsl\"";
constexpr std::string_view kCopiedXsl = "href=\"style.xsl\"";

}  // namespace

void ReplaceXsl(const std::string& strFileName) {
  std::ifstream in(strFileName, std::ios::binary);
  if (!in) com::Raise(53, "ReplaceXsl", "File not found");
  std::stringstream read;
  read << in.rdbuf();
  std::string textBytes = read.str();
  in.close();
  // The reference is ASCII: its letters are compared without regard to case.
  const auto lower = [](std::string_view t) {
    std::string folded(t);
    for (char& ch : folded)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return folded;
  };
  const auto at = lower(textBytes).find(lower(kPlatformXsl));
  if (at == std::string::npos) return;
  textBytes.replace(at, kPlatformXsl.size(), kCopiedXsl);
  if (plat::WriteFileBeside(strFileName, textBytes) != 0) com::Raise(75, "ReplaceXsl", "Path/File access error");
}

void DownXML(int32_t lngCurWork, bool& result, const StoredRequest& request) {
  const AdapterState& s = ThreadAdapterState();
  korm::clsCommonMain& common = ThreadCommon();
  const std::string markup = PageHtml(mc::HtmlDoc());
  const std::string url = Resolved("../xml/DownloadXML.jsp", request.detailUrl);
  std::vector<Part> parts;
  AddChannel(common, markup, "14", "001", 0, parts);
  AddChannel(common, markup, "17", "002", 2, parts);
  if (parts.empty()) {
    mc::SetWorkDone(lngCurWork);
    return;
  }

  korm::clsFileSystem& fs = ThreadFiles();
  const CaseFolders folders = MakeCaseFolders();
  // Under "latest" only the last channel's two parts.
  const std::size_t first =
      clsBllMain::GetDownDocParam(s.g_lngWorkType) == ddpLatest && parts.size() >= 2 ? parts.size() - 2 : 0;
  const int32_t toFetch = static_cast<int32_t>(parts.size() - first);
  std::vector<std::pair<std::string, const Part*>> zips;
  for (std::size_t i = first; i < parts.size(); ++i) {
    if (!ReportPageProgress(lngCurWork, static_cast<int32_t>(zips.size()) + 1, toFetch)) {
      result = false;
      return;
    }
    const std::string zip = fs.BuildPath(folders.pages, parts[i].code + ".zip");
    if (mc::IsCacheFileValid(zip, lngCurWork) ||
        mc::GetPageData(lngCurWork, url, zip, "POST", parts[i].body, nullptr, nullptr))
      zips.emplace_back(zip, &parts[i]);
  }
  if (static_cast<int32_t>(zips.size()) != toFetch) return;

  const std::string stylesheet = fs.BuildPath(folders.download, "style.xsl");
  for (const auto& [zip, part] : zips) {
    const std::string target = fs.BuildPath(folders.download, s.g_DownloadSettings.g_strXmlFiles.at(part->xmlName));
    if (mc::IsCacheFileValid(target, lngCurWork)) continue;
    // The archive's names never choose where a file lands: the XML part
    // and the stylesheet go to the case's own names.
    const ArchiveView view(zip);
    const auto folder = view.FirstFolder();
    if (!folder) continue;
    const auto xml = view.FirstXml(*folder);
    if (!xml || !view.CopyTo(*xml, target)) continue;
    const std::string xsl = *folder + "/xsl/XSL0117new.xsl";
    if (!mc::IsCacheFileValid(stylesheet, lngCurWork) && view.Has(xsl)) view.CopyTo(xsl, stylesheet);
    ReplaceXsl(target);
  }
  mc::SetWorkDone(lngCurWork);
}

}  // namespace brivo::adapters::cniprv1
