#pragma once
// The folder of a stored entity (a case) under the base directory.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dal/entity/persistent_object.h"
#include "engine/files/download_settings.h"

namespace brivo {

// True for an ID in the braced GUID form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
// Only such IDs name a folder: anything else could reach outside the base
// directory ("..", "/").
bool IsCaseFolderID(std::string_view id);

// The entity's folder, the base directory followed by the ID and "/"; cm
// receives the entity's class map. strIPID empty takes the ID from obj.
// Empty when there is no class map, no base directory, or the ID is not a
// braced GUID. With bCreate a missing folder is made with the folders above
// it, and for a CaseInfo its download subfolder too; an existing folder is
// left alone.
std::string GetIPFolder(const DownloadSettings& settings, korm::dal::ClassMapRef& cm, const std::string& strIPID,
                        korm::dal::IPersistentObject& obj, bool bCreate);

// The same for a known class map and ID.
std::string GetIPFolder(const DownloadSettings& settings, const korm::dal::CClassMap* cm, const std::string& id,
                        bool bCreate);

// The case's download folder: the case folder followed by the download
// subfolder; empty when the case folder is.
std::string DownloadFolder(const DownloadSettings& settings, const std::string& caseFolder);

// The folders that the file items of workBits write into for the case
// folder: its download folder, and the pages folder in it for a document,
// front page or XML part; none without a case folder.
std::vector<std::string> CaseWriteFolders(const DownloadSettings& settings, const std::string& caseFolder,
                                          int32_t workBits);

}  // namespace brivo
