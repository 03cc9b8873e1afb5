#include "engine/timers/fire_once_timers.h"

#include <map>
#include <vector>

#include "common/common_main.h"
#include "common/date_time.h"
#include "platform/apartment/thread_id.h"
#include "platform/apartment/timers.h"

namespace brivo::FireOnceTimers {
namespace {

constexpr const char* kProject = "BrivoServer";
constexpr const char* kModule = "FireOnceTimers";
constexpr std::size_t kMaxArguments = 6;

struct TimerData {
  // Keeps the system timer armed while the entry exists, so an entry whose
  // object is gone still fires once and goes.
  std::shared_ptr<int> token = std::make_shared<int>(0);
  std::weak_ptr<com::Object> FOT;
  std::string TypeName;
  std::string CallName;
  std::optional<com::Variant> ArgsArray;
};

// The thread's armed timers by ID.
std::map<int32_t, TimerData>& Timers() {
  thread_local std::map<int32_t, TimerData> timers;
  return timers;
}

std::string Prefix() { return korm::GeneralDate(korm::Now()); }
std::string Count() { return std::to_string(Timers().size()); }
std::string Thread() { return std::to_string(apt::CurrentThreadId()); }

constexpr int32_t kAlways = -1;

// A line that cannot be made or written (memory that ran out) is lost, never
// the timer's work: timers are cleared in destructors too.
template <class MakeText>
void Log(int32_t level, MakeText&& makeText) noexcept {
  try {
    auto ctx = korm::CurrentContext();
    if (ctx && (level < 0 || ctx->CanLog(level))) ctx->WriteLog(makeText(), kProject, false);
  } catch (...) {
  }
}

void LogError(const com::ComError& e, const char* procedure) noexcept {
  try {
    if (auto ctx = korm::CurrentContext()) ctx->WriteLog(ctx->GetErrString(&e, procedure, kModule), kProject, false);
  } catch (...) {
  }
}

void Call(com::Object& target, const TimerData& data) {
  if (data.CallName.empty()) {
    target.Invoke("DoWork", {});
    return;
  }
  if (!data.ArgsArray) {
    target.Invoke(data.CallName, {});
    return;
  }
  if (!data.ArgsArray->IsArray()) return;  // a single value is no argument list
  const com::VariantArray& args = data.ArgsArray->Array();
  if (args.empty() || args.size() > kMaxArguments) return;
  target.Invoke(data.CallName, std::vector<com::Variant>(args.begin(), args.end()));
}

void TimerProc(int32_t idEvent) {
  try {
    auto it = Timers().find(idEvent);
    if (it == Timers().end()) {
      Log(korm::llWarning, [&] {
        return Prefix() + " Error Event TwiceTimerProc:" + std::to_string(idEvent) +
               "; m_FireOnceTimers.Count:" + Count() + ", Thread:" + Thread();
      });
      return;
    }
    // Moved out: nothing before the call takes memory, which may have run out.
    const TimerData data = std::move(it->second);
    // Removed before the call: every timer fires once, and the method may arm a new one.
    ClearTimer(idEvent);
    Log(korm::llDebug, [&] {
      return Prefix() + " TimerProc:" + std::to_string(idEvent) + "; m_FireOnceTimers.Count:" + Count() +
             ", Thread:" + Thread() + ", CallName:" + data.CallName;
    });
    if (auto target = data.FOT.lock()) Call(*target, data);
  } catch (const com::ComError& e) {
    LogError(e, "TimerProc");
  } catch (const std::exception& e) {
    try {
      LogError(com::ComError(com::kObjectErrorBase, kModule, e.what()), "TimerProc");
    } catch (...) {  // no memory left to tell it
    }
  }
}

}  // namespace

int32_t AddTimer(const std::shared_ptr<com::Object>& obj, int32_t delayMs, const std::string& CallName,
                 const std::optional<com::Variant>& ArgsArray) {
  try {
    TimerData data;
    data.FOT = obj;
    data.TypeName = obj ? obj->TypeName() : std::string();
    data.CallName = CallName;
    data.ArgsArray = ArgsArray;
    Log(korm::llDebug, [&] {
      return Prefix() + " AddTimer, m_FireOnceTimers.Count:" + Count() + ", Thread:" + Thread() +
             ", FOT:" + data.TypeName + ", CallName:" + CallName;
    });
    // The callback learns its own ID once the timer is armed.
    auto id = std::make_shared<int32_t>(0);
    const apt::TimerId armed = apt::AddTimer(data.token, std::chrono::milliseconds(delayMs), [id] { TimerProc(*id); });
    *id = static_cast<int32_t>(armed);
    if (*id == 0) return 0;
    if (!Timers().emplace(*id, std::move(data)).second) {
      Log(kAlways, [&] {
        return Prefix() + " Error AddTimer:" + std::to_string(*id) + " Exist!; m_FireOnceTimers.Count:" + Count() +
               ", Thread:" + Thread() + ", FOT:" + (obj ? obj->TypeName() : std::string()) + ", CallName:" + CallName;
      });
    }
    return *id;
  } catch (const com::ComError& e) {
    LogError(e, "AddTimer");
    return 0;
  }
}

void ClearTimer(int32_t idEvent) {
  auto it = Timers().find(idEvent);
  if (it == Timers().end()) return;
  Timers().erase(it);
  apt::ClearTimer(static_cast<apt::TimerId>(idEvent));
  Log(korm::llDebug, [&] {
    return Prefix() + " ClearTimer:" + std::to_string(idEvent) + "; m_FireOnceTimers.Count:" + Count() +
           ", Thread:" + Thread();
  });
}

std::size_t PendingCount() { return Timers().size(); }

}  // namespace brivo::FireOnceTimers
