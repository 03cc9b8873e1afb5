#include <initializer_list>
#include <map>

#include "bll/enums.h"
#include "common/file_system.h"
#include "engine/files/cache_file.h"
#include "engine/files/case_files.h"
#include "engine/files/case_folder.h"
#include "engine/files/engine_log.h"
#include "engine/files/front_page_picture.h"
#include "engine/files/pdf_builders.h"
#include "platform/com/error.h"
#include "platform/com/variant.h"
#include "platform/fd/file_beside.h"
#include "platform/fd/held_files.h"
#include "platform/text/utf16.h"

namespace brivo {
namespace {

// Sites whose adapters make their front pages themselves.
bool MakesOwnFrontPage(int32_t site) {
  for (int32_t s : {1, 2, 5, 6, 7, 11, 50, 70, 80, 200, 201, 210, 240, 250, 251, 252}) {
    if (s == site) return true;
  }
  return false;
}

}  // namespace

void PreGetDoc(CaseFilesJob& job) {
  CaseWork& work = job.work;
  CaseInfo& ip = job.caseInfo;
  const DownloadSettings& settings = job.settings;
  const std::string finished = std::to_string(fsFinished);
  try {
    const korm::clsFileSystem fs;
    korm::dal::ClassMapRef cm;
    const std::string caseFolder = GetIPFolder(settings, cm, "", ip, false);
    // Without a case folder nothing on disk belongs to the case.
    if (caseFolder.empty()) return;
    const std::string folder = DownloadFolder(settings, caseFolder);
    // A file on disk counts only once it passes the check a download gets;
    // each is checked once, and again only after it is written here.
    const CachedFileCheck check = work.CachedFileChecker();
    std::map<std::string, bool> verdicts;
    const auto fresh = [&](const std::string& file) {
      if (const auto known = verdicts.find(file); known != verdicts.end()) return known->second;
      return verdicts[file] = IsCachedFileWhole(settings, work.RequestedWork(), file, check);
    };
    const auto pending = [&](int32_t bit) { return !work.IsWorkDone(bit); };
    // A file whose check reached no verdict is not made again from another:
    // its item says why.
    const auto writable = [](const std::string& file) { return plat::WhyHeld(file).empty(); };
    const std::string doc = fs.BuildPath(folder, settings.g_strDocFile);
    const std::string front = fs.BuildPath(folder, settings.g_strDocFrontPageFile);
    const std::string picture = fs.BuildPath(folder, settings.g_strAbstractPicFile);
    const std::string thumbnail = fs.BuildPath(folder, settings.g_strThumbnailFile);

    if (work.IsWorkRequested(wtDownDoc) && job.site != static_cast<int32_t>(SiteEnum::CNIPRV1) &&
        pending(wtDownDoc) && fresh(doc)) {
      ip.SetDocStatusID(finished);
      work.SetWorkDone(wtDownDoc);
    }

    // A case added by hand has no type yet: it is of none, not a type mismatch.
    const int32_t caseType = ip.CaseTypeID().empty() ? 0 : com::Variant(ip.CaseTypeID()).ToInt32();
    const std::string firstPage =
        fs.BuildPath(fs.BuildPath(folder, settings.g_strPagesFolder), FirstPageFileName(job.site, caseType));
    std::string firstPageExt;
    fs.GetNamePart(firstPage, nullptr, &firstPageExt);

    if (work.IsWorkRequested(wtDownDocFrontPage)) {
      if (pending(wtDownDocFrontPage) && fresh(front)) {
        ip.SetDocFStatusID(finished);
        work.SetWorkDone(wtDownDocFrontPage);
      }
      if (pending(wtDownDocFrontPage) && !MakesOwnFrontPage(job.site) && writable(front) && fresh(firstPage)) {
        int32_t cause = 0;
        bool made = false;
        if (!text::EqualsIgnoreCase(firstPageExt, ".pdf")) {
          made = ConvertImageToPDF(job.pdf, firstPage, front, &cause);
          if (!made && cause == 0) work.AddErrInfo(wtDownDocFrontPage, work.Text("Err_ConvertImageToPDF"));
        } else {
          cause = plat::CopyFileBeside(firstPage, front);
          made = cause == 0;
        }
        if (!made && cause != 0) work.FileNotWritten(wtDownDocFrontPage, front, cause);
        verdicts.erase(front);
        if (made) {
          ip.SetDocFStatusID(finished);
          work.SetWorkDone(wtDownDocFrontPage);
        }
      }
    }

    if (work.IsWorkRequested(wtDownAbstractPic)) {
      if (pending(wtDownAbstractPic) && fresh(picture)) {
        ip.SetAPicStatusID(finished);
        work.SetWorkDone(wtDownAbstractPic);
      }
      if (pending(wtDownAbstractPic) && writable(picture)) {
        const bool design = caseType == static_cast<int32_t>(CaseTypeIDEnum::Design);
        const bool sipo = job.site == static_cast<int32_t>(SiteEnum::SIPO);
        const bool us = job.site == static_cast<int32_t>(SiteEnum::US_PATFT) ||
                        job.site == static_cast<int32_t>(SiteEnum::US_APPFT);
        if (design && (sipo || job.site == static_cast<int32_t>(SiteEnum::CNIPR))) {
          if (fresh(firstPage)) {
            if (!fs.FolderExists(folder)) fs.CreateFolder(folder);
            // A copy that failed is no picture.
            const bool copied = plat::CopyFileBeside(firstPage, picture) == 0;
            verdicts.erase(picture);
            if (copied) {
              ip.SetAPicStatusID(finished);
              work.SetWorkDone(wtDownAbstractPic);
            }
          }
        } else if ((sipo || us) && fresh(front)) {
          if (!fs.FolderExists(folder)) fs.CreateFolder(folder);
          const bool rendered = RenderAbstractPicture(job.pdf, job.site, caseType, front, picture);
          verdicts.erase(picture);
          if (rendered) {
            ip.SetAPicStatusID(finished);
            work.SetWorkDone(wtDownAbstractPic);
          }
        }
      }
      if (!fresh(thumbnail) && fresh(picture)) GenThumbnailImage(job.gdi, picture, thumbnail);
    }
  } catch (const com::ComError& e) {
    LogEngineError(e, "PreGetDoc");
  }
}

}  // namespace brivo
