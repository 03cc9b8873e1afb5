#include "host/progress_host.h"

#include <algorithm>

#include "bll/enums.h"
#include "host/case_status.h"
#include "platform/text/utf16.h"

namespace brivo::host {
namespace {
constexpr std::size_t kBarWidth = 30;
constexpr std::size_t kStatusWidth = 64;
}  // namespace

ProgressHost::ProgressHost(std::ostream& out, bool terminal, std::function<std::string(const std::string&)> statusOf,
                           std::function<void()> onAllDone)
    : out_(out), terminal_(terminal), statusOf_(std::move(statusOf)), onAllDone_(std::move(onAllDone)) {}

void ProgressHost::UpdateIP(const std::string& strIPID) {
  ++reports_;
  // A result list arrives as IDs joined by ";".
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = strIPID.find(';', start);
    Check(strIPID.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

void ProgressHost::IPStausChanged(const std::string& strIPID, const std::string& strStatus) {
  ++reports_;
  std::string status = strStatus;
  for (char& c : status)
    if (c == '\r' || c == '\n') c = ' ';
  Show(strIPID + ": " + status);
}

void ProgressHost::CheckAll() {
  for (const auto& [id, final] : cases_)
    if (!final) Check(id);
}

bool ProgressHost::Stalled() {
  const bool quiet = reports_ == 0;
  reports_ = 0;
  if (!quiet) return false;
  CheckAll();  // a final state may have gone unnoticed
  if (AllDone()) return false;
  const std::string downloading = std::to_string(ToInt(StatusEnum::Downloading));
  for (const auto& [id, final] : cases_) {
    if (!final && statusOf_(id) == downloading) return false;
  }
  return true;
}

std::vector<std::string> ProgressHost::Unfinished() const {
  std::vector<std::string> ids;
  for (const auto& [id, final] : cases_)
    if (!final) ids.push_back(id);
  return ids;
}

void ProgressHost::Check(const std::string& id) {
  const auto it = cases_.find(id);
  if (it == cases_.end() || it->second) return;
  const std::string status = statusOf_(id);
  if (!IsFinalStatus(status)) return;
  it->second = true;
  ++done_;
  Show(id + ": " + StatusText(status));
  if (AllDone() && !reported_) {
    reported_ = true;
    if (terminal_ && barShown_) out_ << "\n";
    onAllDone_();
  }
}

void ProgressHost::Show(const std::string& line) {
  if (!terminal_) {
    out_ << line << "\n" << std::flush;
    return;
  }
  const std::size_t filled = cases_.empty() ? 0 : kBarWidth * done_ / cases_.size();
  // Cut and padded in characters, so a Chinese status keeps whole characters.
  const std::size_t length = text::Utf16Length(line);
  std::string text = length > kStatusWidth ? text::Left(line, kStatusWidth - 3) + "..." : line;
  text.append(kStatusWidth - std::min(kStatusWidth, text::Utf16Length(text)), ' ');
  out_ << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '-') << "] " << done_ << "/"
       << cases_.size() << "  " << text << std::flush;
  barShown_ = true;
}

}  // namespace brivo::host
