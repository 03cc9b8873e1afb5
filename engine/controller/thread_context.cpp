#include "engine/controller/thread_context.h"

#include "common/date_time.h"
#include "common/log_level.h"
#include "common/user.h"

namespace brivo::controller {
namespace {
constexpr const char* kProject = "BrivoServer";
constexpr int32_t kAlways = -1;

void Write(int32_t level, const std::string& text) {
  const auto& ctx = CurrentThreadContext().g_Common;
  if (ctx && (level == kAlways || ctx->CanLog(level))) ctx->WriteLog(text, kProject, false);
}
}  // namespace

korm::CommonMainRef CreateThreadCommon(const std::string& strBaseDirectory, const std::string& strAppName,
                                       const std::string& strVMBaseDirectory, const std::string& strUserID,
                                       const std::string& strLangCode) {
  auto common = korm::CreateCommonMain(strBaseDirectory, strAppName, strVMBaseDirectory);
  auto user = std::make_shared<korm::clsUser>();
  user->ID = strUserID;
  common->g_User = user;
  common->g_CurrentLangCode = strLangCode;
  return common;
}

void LogDebug(const std::string& text) {
  const auto& ctx = CurrentThreadContext().g_Common;
  if (ctx && ctx->CanLog(korm::llDebug)) Write(kAlways, korm::GeneralDate(korm::Now()) + text);
}

void LogAlways(const std::string& text) { Write(kAlways, text); }

void LogFramed(int32_t level, const std::string& text, const char* procedure, const char* module) {
  const auto& ctx = CurrentThreadContext().g_Common;
  if (ctx && ctx->CanLog(level)) Write(kAlways, ctx->GetErrString1(text, procedure, module));
}

void LogError(const com::ComError& e, const char* procedure, const char* module, const std::string& extra) {
  const auto& ctx = CurrentThreadContext().g_Common;
  if (ctx) Write(kAlways, ctx->GetErrString(&e, procedure, module) + extra);
}

void LogErrorQuietly(const com::ComError& e, const char* procedure, const char* module) noexcept {
  try {
    LogError(e, procedure, module);
  } catch (...) {
  }
}

}  // namespace brivo::controller
