#include "engine/runtime/case_cause.h"

#include <string_view>

#include "platform/apartment/thread_start.h"

namespace brivo::runtime {
namespace {

// The runtime's "Out of memory", and its own words for it; an error that
// says more (a reply that did not fit) keeps what it says.
constexpr int32_t kErrOutOfMemory = 7;
constexpr std::string_view kOutOfMemoryText = "Out of memory";

// The thread's words, as each thread has its own language texts.
thread_local std::string t_outOfMemory;

}  // namespace

void LoadCauseTexts(korm::clsCommonMain& common) {
  constexpr std::string_view kKey = "Err_OutOfMemory";
  t_outOfMemory = common.GetString(com::Variant(std::string(kKey)), 1, "");
  // A base without the text answers its key: the runtime's own words then.
  if (t_outOfMemory == kKey) t_outOfMemory.clear();
}

bool IsOutOfMemory(const com::ComError& e) noexcept { return e.Number() == kErrOutOfMemory; }

bool IsResourceShort(const com::ComError& e) noexcept { return IsOutOfMemory(e) || e.Number() == apt::kErrNoThread; }

const std::string& CaseCause(const com::ComError& e) noexcept {
  if (IsOutOfMemory(e) && e.Description() == kOutOfMemoryText && !t_outOfMemory.empty()) return t_outOfMemory;
  return e.Description();
}

}  // namespace brivo::runtime
