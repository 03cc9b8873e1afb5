#include "bll/enums.h"
#include "common/file_system.h"
#include "engine/files/cache_file.h"
#include "engine/files/case_files.h"
#include "engine/files/case_folder.h"
#include "engine/files/engine_log.h"
#include "platform/com/error.h"
#include "platform/fd/file_beside.h"
#include "platform/fd/held_files.h"
#include "platform/text/utf16.h"

namespace brivo {
namespace {

std::string LastFourLower(const std::string& url) {
  const std::size_t length = text::Utf16Length(url);
  return text::FoldCase(text::Mid(url, length > 4 ? length - 4 : 0));
}

}  // namespace

void GenThumbnailImage(clsGDIPlus& gdi, const std::string& strImage, const std::string& strThumb) {
  // Never read from, nor written over, a file whose check reached no verdict.
  if (!plat::WhyHeld(strImage).empty() || !plat::WhyHeld(strThumb).empty()) return;
  gdi.GenThumbnailImage(strImage, strThumb, 50, 80);
}

bool DownAbstractPic(CaseFilesJob& job, const std::string& strUrl, int32_t lngCurWork, const std::string& strExt,
                     const std::string& strMethod, const std::string& strPostData, const com::Dictionary* reqDic) {
  CaseWork& work = job.work;
  const korm::clsFileSystem fs;
  std::string picture;
  std::string thumbnail;
  try {
    if (strUrl.empty()) {
      job.caseInfo.SetAPicStatusID(std::to_string(fsNone));
      work.SetWorkDone(lngCurWork);
    } else {
      korm::dal::ClassMapRef cm;
      const std::string folder =
          DownloadFolder(job.settings, GetIPFolder(job.settings, cm, "", job.caseInfo, true));
      // No case folder: nothing is fetched, the closing step reports it.
      if (!folder.empty()) {
        picture = fs.BuildPath(folder, job.settings.g_strAbstractPicFile);
        thumbnail = fs.BuildPath(folder, job.settings.g_strThumbnailFile);
      }
      if (!picture.empty() && IsCachedFileWhole(job.settings, work.RequestedWork(), picture, work.CachedFileChecker())) {
        job.caseInfo.SetAPicStatusID(std::to_string(fsFinished));
        work.SetWorkDone(lngCurWork);
      } else if (!picture.empty()) {
        if (!fs.FolderExists(folder)) fs.CreateFolder(folder);
        const std::string ext = strExt.empty() ? LastFourLower(strUrl) : strExt;
        bool counted = false;
        if (ext == ".png" || ext == ".tif") {
          // Made a JPEG: the site's picture is fetched to a name the write
          // helper gives beside the picture, gone whatever the outcome, so
          // nothing but the JPEG ever stands at a name of the case.
          plat::FileBeside fetched(picture, 0600);
          if (fetched.Close() != 0) {
            work.FileNotWritten(lngCurWork, picture, fetched.error());
          } else if (work.GetPageData(lngCurWork, strUrl, fetched.path(), strMethod, strPostData, reqDic)) {
            counted = job.gdi.GenJPG(fetched.path(), picture, 80);
          }
        } else {
          // The fetch writes beside the name and renames once whole.
          counted = work.GetPageData(lngCurWork, strUrl, picture, strMethod, strPostData, reqDic);
        }
        if (counted) {
          job.caseInfo.SetAPicStatusID(std::to_string(fsFinished));
          work.SetWorkDone(lngCurWork);
        }
      }
    }
  } catch (const com::ComError& e) {
    work.AddErrInfo(lngCurWork, e.Description());
    LogEngineError(e, "DownAbstractPic");
  }
  if (!picture.empty() && !IsCachedFileWhole(job.settings, work.RequestedWork(), thumbnail, work.CachedFileChecker()) &&
      fs.FileExists(picture)) {
    GenThumbnailImage(job.gdi, picture, thumbnail);
  }
  if (!work.IsWorkDone(lngCurWork)) {
    job.caseInfo.SetAPicStatusID(std::to_string(fsDownError));
    work.AddErrInfo(lngCurWork, work.Text("Err_Download"));
  }
  return true;
}

}  // namespace brivo
