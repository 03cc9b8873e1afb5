#pragma once
// The procedures that fill a case's folder: the saved page, the abstract
// picture and its thumbnail, and the pass that marks work items done from
// files already on disk before anything is fetched.

#include <cstdint>
#include <string>
#include <vector>

#include "bll/entities/case_info.h"
#include "engine/files/case_work.h"
#include "engine/files/download_settings.h"
#include "engine/gdi_plus.h"
#include "platform/pdf/toolkit.h"

namespace brivo {

// Everything the procedures act on, all of the adapter thread.
struct CaseFilesJob {
  const DownloadSettings& settings;
  CaseInfo& caseInfo;
  int32_t site;
  CaseWork& work;
  pdf::PdfToolkit& pdf;
  clsGDIPlus& gdi;
};

// Saves the page under wtSaveHtmlPage: the given text as UTF-16LE, or for
// an empty text the last response body (gunzipped for "gzip"). False only
// when the status report answered a pause or stop; every failure is written
// to ErrInfo and marks HtmlStatusID "3".
// With pageBytes, those bytes are the page, written as they stand.
bool SaveHtmlPage(CaseFilesJob& job, const std::string& strHtml, const std::vector<uint8_t>* pageBytes = nullptr);

// Fetches the abstract picture (JPEG; PNG and TIFF pictures are re-encoded)
// unless a cached one is fresh, and makes a missing thumbnail. Always True;
// the outcome is APicStatusID ("1", "2" for no picture, "3" with
// Err_Download).
bool DownAbstractPic(CaseFilesJob& job, const std::string& strUrl, int32_t lngCurWork, const std::string& strExt = "",
                     const std::string& strMethod = "GET", const std::string& strPostData = "",
                     const com::Dictionary* reqDic = nullptr);

// A JPEG thumbnail whose longer side is 50 pixels, quality 80.
void GenThumbnailImage(clsGDIPlus& gdi, const std::string& strImage, const std::string& strThumb);

// Marks the full document, the front page and the abstract picture done
// from fresh files in the case's download folder, deriving the front page
// from the first page file and the picture from the front page or the first
// page where the site's documents allow it. Never fetches; errors are logged.
void PreGetDoc(CaseFilesJob& job);

}  // namespace brivo
