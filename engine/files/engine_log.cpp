#include "engine/files/engine_log.h"

#include "common/common_main.h"

namespace brivo {

void LogEngineError(const com::ComError& e, std::string_view strFun, std::string_view strMod) {
  const korm::CommonMainRef context = korm::CurrentContext();
  if (!context) return;
  context->WriteLog(context->GetErrString(&e, strFun, strMod), "BrivoServer", false);
}

}  // namespace brivo
