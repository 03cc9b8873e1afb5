#pragma once
// The case-file procedures of modCommon on the calling adapter thread's
// state: its document settings, current case, PDF toolkit and image helper.

#include <cstdint>
#include <string>
#include <vector>

#include "dal/entity/persistent_object.h"
#include "engine/files/download_settings.h"
#include "platform/com/dictionary.h"

namespace pdf {
class PdfToolkit;
}

namespace brivo {
struct AdapterState;
class clsGDIPlus;
}

namespace brivo::modCommon {

// The thread's PDF toolkit and image helper, made on first use.
pdf::PdfToolkit& ThreadPdf(AdapterState& state);
clsGDIPlus& ThreadGdi(AdapterState& state);

// An absolute form of a directory setting, under the system ElecBaseDir or
// the thread's base directory.
std::string GetFullPath(const std::string& strPath);
// Fills the settings from the SystemConfig table and the CaseInfo class
// map. Fields of IPDownloadFiles read before a missing one keep their values.
void LoadDownloadSettings();
std::string GetIPFolder(korm::dal::ClassMapRef& cm, const std::string& strIPID, korm::dal::IPersistentObject& obj,
                        bool bCreate);
bool IsCacheFileValid(const std::string& strFile, int32_t lngCurWork);

bool ConvertImageToPDF(const std::string& strImage, const std::string& strPdf);
bool MergeFilestoPDF(const com::Dictionary* dicFiles, const std::string& strPdf, bool bFirstPageOnly,
                     const com::Dictionary* dicMarks);
bool AddHtmlTexttoPDF(const std::string& strText, const std::string& strTitle, const std::string& strPdf);
void GenThumbnailImage(const std::string& strImage, const std::string& strThumb);

// The procedures on the thread's current case g_CaseInfo (error 91 when
// there is none), its site and its work bits.
bool SaveHtmlPage(const std::string& strHtml);
// SaveHtmlPage of a page given as bytes, written byte for byte.
bool SaveHtmlPageBytes(const std::vector<uint8_t>& page);
bool DownAbstractPic(const std::string& strUrl, int32_t lngCurWork, const std::string& strExt = "",
                     const std::string& strMethod = "GET", const std::string& strPostData = "",
                     const com::Dictionary* reqDic = nullptr);
void PreGetDoc();

}  // namespace brivo::modCommon
