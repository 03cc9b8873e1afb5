#pragma once
// What the controller's and the workers' threads keep of their own: the
// context object, the global proxy and the engine's log lines.

#include <cstdint>
#include <string>

#include "common/common_main.h"
#include "engine/runtime/adapter_state.h"

namespace brivo::controller {

// The calling thread's own module state (g_Common, the global proxy, ...).
inline AdapterState& CurrentThreadContext() { return ThreadAdapterState(); }

// Builds the thread's context object with its user and language.
korm::CommonMainRef CreateThreadCommon(const std::string& strBaseDirectory, const std::string& strAppName,
                                       const std::string& strVMBaseDirectory, const std::string& strUserID,
                                       const std::string& strLangCode);

// A debug line: the local date and time, then the text; only when the
// thread's log level allows llDebug.
void LogDebug(const std::string& text);
// A line written whatever the log level.
void LogAlways(const std::string& text);
// GetErrString1 of the text, when the log level allows the level.
void LogFramed(int32_t level, const std::string& text, const char* procedure, const char* module);
// GetErrString of the error, followed by extra.
void LogError(const com::ComError& e, const char* procedure, const char* module, const std::string& extra = "");
// LogError where memory may have run out: a line that cannot be made or
// written is lost.
void LogErrorQuietly(const com::ComError& e, const char* procedure, const char* module) noexcept;

}  // namespace brivo::controller
