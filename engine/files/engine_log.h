#pragma once
// The error line of an engine procedure in the thread's daily log.

#include <string_view>

#include "platform/com/error.h"

namespace brivo {

// Writes the context's error text for e (procedure strFun of strMod) to
// the log of project "BrivoServer", without a message box. Nothing happens
// on a thread without a context object.
void LogEngineError(const com::ComError& e, std::string_view strFun, std::string_view strMod = "modCommon");

}  // namespace brivo
