#include "host/progress_host.h"

#include "host/case_status.h"

namespace brivo::host {
namespace {
constexpr std::size_t kBarWidth = 30;
constexpr std::size_t kStatusWidth = 64;
}  // namespace

ProgressHost::ProgressHost(std::ostream& out, bool terminal, std::function<std::string(const std::string&)> statusOf,
                           std::function<void()> onAllDone)
    : out_(out), terminal_(terminal), statusOf_(std::move(statusOf)), onAllDone_(std::move(onAllDone)) {}

void ProgressHost::UpdateIP(const std::string& strIPID) {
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
  std::string status = strStatus;
  for (char& c : status)
    if (c == '\r' || c == '\n') c = ' ';
  Show(strIPID + ": " + status);
}

void ProgressHost::CheckAll() {
  for (const auto& [id, final] : cases_)
    if (!final) Check(id);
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
  std::string text = line.size() > kStatusWidth ? line.substr(0, kStatusWidth - 3) + "..." : line;
  text.resize(kStatusWidth, ' ');
  out_ << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '-') << "] " << done_ << "/"
       << cases_.size() << "  " << text << std::flush;
  barShown_ = true;
}

}  // namespace brivo::host
