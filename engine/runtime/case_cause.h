#pragma once
// The cause of a failure as a case's error text names it. Memory that ran
// out is named in the run's language by a text loaded before any case runs,
// so that telling of it takes no lookup at the moment memory is short.

#include <string>

#include "common/common_main.h"
#include "platform/com/error.h"

namespace brivo::runtime {

// Loads the thread's words for the causes it names (with the engine's texts).
void LoadCauseTexts(korm::clsCommonMain& common);

// True when e tells of a failed allocation.
bool IsOutOfMemory(const com::ComError& e) noexcept;

// True when e tells of what the process could not have (memory, a thread):
// a case it stops ends naming it.
bool IsResourceShort(const com::ComError& e) noexcept;

// e's description; a bare failed allocation in the run's words. A reference, so
// naming the cause takes no memory.
const std::string& CaseCause(const com::ComError& e) noexcept;

}  // namespace brivo::runtime
