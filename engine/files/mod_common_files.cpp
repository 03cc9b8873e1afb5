#include "engine/files/mod_common_files.h"

#include "dal/maps/class_map.h"
#include "engine/files/cache_file.h"
#include "engine/files/case_files.h"
#include "engine/files/case_folder.h"
#include "engine/files/pdf_builders.h"
#include "engine/runtime/adapter_state.h"
#include "platform/com/error.h"

namespace brivo::modCommon {
namespace {

std::string SystemSetting(AdapterState& state, const std::string& key) {
  if (!state.g_DefaultDBHelper) com::Raise(com::kErrObjectNotSet, "modCommon");
  return state.g_DefaultDBHelper->GetSystemConfig(key);
}

std::string BaseDirectory(const AdapterState& state) {
  return state.g_Common ? state.g_Common->g_strBaseDirectory : std::string();
}

}  // namespace

pdf::PdfToolkit& ThreadPdf(AdapterState& state) {
  if (!state.g_Pdf) state.g_Pdf = std::make_shared<pdf::PdfToolkit>();
  return *state.g_Pdf;
}

clsGDIPlus& ThreadGdi(AdapterState& state) {
  if (!state.g_GDIPlus) state.g_GDIPlus = std::make_shared<clsGDIPlus>();
  return *state.g_GDIPlus;
}

std::string GetFullPath(const std::string& strPath) {
  AdapterState& state = ThreadAdapterState();
  if (strPath.empty()) return {};
  return brivo::GetFullPath(strPath, SystemSetting(state, "ElecBaseDir"), BaseDirectory(state));
}

void LoadDownloadSettings() {
  AdapterState& state = ThreadAdapterState();
  DownloadSettings& settings = state.g_DownloadSettings;
  const SystemSettingReader reader = [&state](const std::string& key) { return SystemSetting(state, key); };
  std::string classMapBase;
  if (settings.g_strElecBaseDir.empty()) {
    if (!state.g_Bll) com::Raise(com::kErrObjectNotSet, "modCommon");
    const korm::dal::ClassMapRef cm = state.g_Bll->CaseInfoCM();
    if (cm) classMapBase = cm->ElecBaseDir;
  }
  brivo::LoadDownloadSettings(settings, reader, classMapBase, BaseDirectory(state));
}

std::string GetIPFolder(korm::dal::ClassMapRef& cm, const std::string& strIPID, korm::dal::IPersistentObject& obj,
                        bool bCreate) {
  return brivo::GetIPFolder(ThreadAdapterState().g_DownloadSettings, cm, strIPID, obj, bCreate);
}

bool IsCacheFileValid(const std::string& strFile, int32_t /*lngCurWork*/) {
  const AdapterState& state = ThreadAdapterState();
  return brivo::IsCachedFileWhole(state.g_DownloadSettings, state.g_lngWorkType, strFile, state.g_CachedFileCheck);
}

bool ConvertImageToPDF(const std::string& strImage, const std::string& strPdf) {
  return brivo::ConvertImageToPDF(ThreadPdf(ThreadAdapterState()), strImage, strPdf);
}

bool MergeFilestoPDF(const com::Dictionary* dicFiles, const std::string& strPdf, bool bFirstPageOnly,
                     const com::Dictionary* dicMarks) {
  return brivo::MergeFilestoPDF(ThreadPdf(ThreadAdapterState()), dicFiles, strPdf, bFirstPageOnly, dicMarks);
}

bool AddHtmlTexttoPDF(const std::string& strText, const std::string& strTitle, const std::string& strPdf) {
  return brivo::AddHtmlTexttoPDF(ThreadPdf(ThreadAdapterState()), strText, strTitle, strPdf);
}

void GenThumbnailImage(const std::string& strImage, const std::string& strThumb) {
  brivo::GenThumbnailImage(ThreadGdi(ThreadAdapterState()), strImage, strThumb);
}

}  // namespace brivo::modCommon
