#include "host/progress_host.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "bll/enums.h"
#include "host/case_status.h"
#include "host/text_columns.h"
#include "platform/com/error.h"
#include "platform/db/server_wait.h"
#include "platform/text/utf16.h"

namespace brivo::host {
namespace {
constexpr std::size_t kBarWidth = 30;
constexpr std::size_t kMinBarWidth = 10;
constexpr std::size_t kStatusWidth = 64;
constexpr std::size_t kDefaultColumns = 80;

// The text cut to at most width columns, whole characters only, with "..."
// where it was cut, then padded with blanks to width columns.
std::string FitColumns(const std::string& textIn, std::size_t width) {
  const std::u16string units = text::ToUtf16(textIn);
  const auto ends = ColumnEnds(units);
  std::size_t columns = ends.empty() ? 0 : ends.back().second;
  std::size_t keep = units.size();
  if (columns > width) {
    columns = 0;
    keep = 0;
    const std::size_t room = width > 3 ? width - 3 : 0;
    for (const auto& [end, upTo] : ends) {
      if (upTo > room) break;
      keep = end;
      columns = upTo;
    }
  }
  std::string out = text::ToUtf8(units.substr(0, keep));
  if (keep < units.size()) {
    out += "...";
    columns += 3;
  }
  out.append(width > columns ? width - columns : 0, ' ');
  return out;
}

std::size_t StdoutColumns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}
}  // namespace

std::string ProgressLine(std::size_t done, std::size_t total, const std::string& status, std::size_t columns) {
  // The last column stays free: writing into it wraps on some terminals.
  const std::size_t room = columns > 1 ? columns - 1 : 0;
  const std::size_t bar = std::clamp(room / 4, kMinBarWidth, kBarWidth);
  const std::size_t filled = total == 0 ? 0 : bar * done / total;
  std::string line = "[" + std::string(filled, '#') + std::string(bar - filled, '-') + "] " + std::to_string(done) +
                     "/" + std::to_string(total);
  const std::size_t used = line.size() + 2;
  if (used + 4 > room) return line;  // no room for a status worth showing
  return line + "  " + FitColumns(status, std::min(kStatusWidth, room - used));
}

ProgressHost::ProgressHost(std::ostream& out, bool terminal, std::function<std::string(const std::string&)> statusOf,
                           std::function<void()> onAllDone)
    : out_(out),
      terminal_(terminal),
      statusOf_(std::move(statusOf)),
      onAllDone_(std::move(onAllDone)),
      lastMove_(std::chrono::steady_clock::now()) {}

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
  const bool quiet = QuietSinceLastLook();
  // Read after the look, which may have waited for the database.
  const auto now = std::chrono::steady_clock::now();
  if (!quiet) {
    lastMove_ = now;
    return false;
  }
  // The checks run on the engine's clock, which tests speed up; a machine
  // that is only slow must not pass for an engine that stands still.
  return now - lastMove_ >= stallFloor_;
}

bool ProgressHost::QuietSinceLastLook() {
  const bool quiet = reports_ == 0;
  reports_ = 0;
  // An engine that waits for its server (a restart) does not stand still.
  const bool serverWaited = db::ServerWaitedSince(serverWaits_);
  if (!quiet || serverWaited) return false;
  // A case saved final whose report is still on its way is progress: its
  // worker is about to take the next case.
  const std::size_t doneBefore = done_;
  readFailed_ = false;
  CheckAll();
  if (done_ != doneBefore || AllDone()) return false;
  const std::string downloading = std::to_string(ToInt(StatusEnum::Downloading));
  for (const auto& [id, final] : cases_) {
    if (!final && StatusOf(id) == downloading) return false;
  }
  // A database that stopped answering is not an engine that stands still;
  // one that never answers again is.
  const bool firstFailure = readFailed_ && !failedBefore_;
  failedBefore_ = readFailed_;
  return !firstFailure;
}

void ProgressHost::Drop(const std::string& id) {
  const auto it = cases_.find(id);
  if (it == cases_.end()) return;
  if (it->second) --done_;
  cases_.erase(it);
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
  const std::string status = StatusOf(id);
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

std::string ProgressHost::StatusOf(const std::string& id) {
  try {
    return statusOf_(id);
  } catch (const com::ComError&) {
    readFailed_ = true;
    if (onReadFailed_) onReadFailed_();
    return {};
  }
}

void ProgressHost::LetGo() {
  held_ = false;
  const std::vector<std::string> lines = std::exchange(heldLines_, {});
  for (const std::string& line : lines) Show(line);
  // The bar of a run that ended meanwhile ends its line as it would have.
  if (reported_ && terminal_ && !lines.empty()) out_ << "\n" << std::flush;
}

void ProgressHost::Show(const std::string& line) {
  if (held_) {
    heldLines_.push_back(line);
    return;
  }
  if (!terminal_) {
    out_ << line << "\n" << std::flush;
    NoteFailedWrite();
    return;
  }
  out_ << "\r" << ProgressLine(done_, cases_.size(), line, StdoutColumns()) << std::flush;
  barShown_ = true;
  NoteFailedWrite();
}

void ProgressHost::NoteFailedWrite() {
  if (out_ || outputLost_) return;
  outputLost_ = true;
  if (onOutputLost_) onOutputLost_();
}

}  // namespace brivo::host
