#include "engine/files/case_folder.h"

#include <cctype>

#include "common/file_system.h"
#include "bll/enums.h"
#include "dal/maps/class_map.h"
#include "platform/fd/folders.h"

namespace brivo {

bool IsCaseFolderID(std::string_view id) {
  static constexpr std::string_view kShape = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
  if (id.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    if (kShape[i] == 'x') {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    } else if (c != kShape[i]) {
      return false;
    }
  }
  return true;
}

std::string GetIPFolder(const DownloadSettings& settings, const korm::dal::CClassMap* cm, const std::string& id,
                        bool bCreate) {
  if (cm == nullptr || settings.g_strElecBaseDir.empty() || !IsCaseFolderID(id)) return {};
  std::string folder = settings.g_strElecBaseDir + id + "/";
  const korm::clsFileSystem fs;
  if (bCreate && !fs.FolderExists(folder)) {
    // Its writers name a folder that could not be made.
    (void)plat::MakeFolders(folder);
    if (cm->TableName == "CaseInfo" && !settings.g_strDownFolder.empty()) {
      fs.CreateFolder(folder + settings.g_strDownFolder);
    }
  }
  return folder;
}

std::string GetIPFolder(const DownloadSettings& settings, korm::dal::ClassMapRef& cm, const std::string& strIPID,
                        korm::dal::IPersistentObject& obj, bool bCreate) {
  cm = obj.ClassMap();
  const std::string id = strIPID.empty() ? obj.GetIDValue(obj) : strIPID;
  return GetIPFolder(settings, cm.get(), id, bCreate);
}

std::string DownloadFolder(const DownloadSettings& settings, const std::string& caseFolder) {
  // Without a case folder the download folder would be relative to the
  // process's working directory; there is none then.
  if (caseFolder.empty()) return {};
  return caseFolder + settings.g_strDownFolder;
}

std::vector<std::string> CaseWriteFolders(const DownloadSettings& settings, const std::string& caseFolder,
                                          int32_t workBits) {
  const std::string download = DownloadFolder(settings, caseFolder);
  if (download.empty() || (workBits & (wtSaveHtmlPage | wtDownAbstractPic | wtDownDoc | wtDownDocFrontPage |
                                       wtDownXmlDoc)) == 0)
    return {};
  std::vector<std::string> folders{download};
  if ((workBits & (wtDownDoc | wtDownDocFrontPage | wtDownXmlDoc)) != 0 && !settings.g_strPagesFolder.empty())
    folders.push_back(korm::clsFileSystem().BuildPath(download, settings.g_strPagesFolder));
  return folders;
}

}  // namespace brivo
