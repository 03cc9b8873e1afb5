#include "bll/enums.h"
#include "engine/files/case_files.h"
#include "engine/files/case_folder.h"
#include "engine/files/engine_log.h"
#include "engine/files/html_page.h"
#include "platform/com/error.h"

namespace brivo {

bool SaveHtmlPage(CaseFilesJob& job, const std::string& strHtml, const std::vector<uint8_t>* pageBytes) {
  constexpr int32_t bit = wtSaveHtmlPage;
  CaseWork& work = job.work;
  if (!work.IsWorkRequested(bit)) return true;
  bool result = true;
  try {
    if (!work.ReportStatus(work.GetWorkName(bit))) {
      result = false;
    } else {
      const std::span<const uint8_t> body = work.ResponseBody();
      // Only a fetch that returned a body is saved, also when the text is given.
      if (body.empty()) {
        work.AddErrInfo(bit, work.Text("Err_GetPageDataReturnZeroByte"));
      } else {
        korm::dal::ClassMapRef cm;
        const std::string folder =
            DownloadFolder(job.settings, GetIPFolder(job.settings, cm, "", job.caseInfo, true));
        const HtmlPageWrite written =
            WriteHtmlPage(folder, job.settings.g_strHtmlFile, strHtml, body, pageBytes);
        if (written == HtmlPageWrite::kWritten) {
          job.caseInfo.SetHtmlStatusID(std::to_string(fsFinished));
          work.SetWorkDone(bit);
        } else {
          work.AddErrInfo(bit, work.Text("Err_SaveToFile"));
        }
      }
    }
  } catch (const com::ComError& e) {
    work.AddErrInfo(bit, e.Description());
    LogEngineError(e, "SaveHtmlPage");
  }
  const std::string downError = std::to_string(fsDownError);
  if (work.IsWorkRequested(bit) && !work.IsWorkDone(bit) && job.caseInfo.HtmlStatusID() != downError) {
    job.caseInfo.SetHtmlStatusID(downError);
    work.AddErrInfo(bit, work.Text("Err_Download"));
  }
  return result;
}

}  // namespace brivo
