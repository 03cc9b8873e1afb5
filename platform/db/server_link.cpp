#include "platform/db/server_link.h"

#include "platform/db/backend.h"

namespace db {
namespace {

thread_local OpenHeard* t_open = nullptr;

std::chrono::steady_clock::rep Now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

}  // namespace

std::optional<std::chrono::nanoseconds> SilenceOf(const Backend& backend) {
  if (const auto* link = dynamic_cast<const ServerLink*>(&backend)) return link->Silence();
  return std::nullopt;
}

OpenHeard::OpenHeard() : at_(Now()), outer_(t_open) { t_open = this; }

OpenHeard::~OpenHeard() { t_open = outer_; }

std::chrono::nanoseconds OpenHeard::Silence() const {
  return std::chrono::steady_clock::duration(Now() - at_.load());
}

void OpenHeard::Note() {
  if (t_open) t_open->at_ = Now();
}

}  // namespace db
