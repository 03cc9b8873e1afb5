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
#include "platform/db/errors.h"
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

ProgressHost::ProgressHost(std::ostream& out, bool terminal,
                           std::function<CaseStatuses(const std::vector<std::string>&)> statusesOf,
                           std::function<void()> onAllDone)
    : out_(out),
      terminal_(terminal),
      statusesOf_(std::move(statusesOf)),
      onAllDone_(std::move(onAllDone)),
      lastMove_(std::chrono::steady_clock::now()) {
  // Waits of the process before this run are not its engine's.
  db::ServerWaitedSince(serverWaits_);
}

void ProgressHost::UpdateIP(const std::string& strIPID) {
  ++reports_;
  // A result list arrives as IDs joined by ";".
  std::vector<std::string> ids;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = strIPID.find(';', start);
    ids.push_back(strIPID.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  Take(ids);
}

void ProgressHost::IPStausChanged(const std::string& strIPID, const std::string& strStatus) {
  ++reports_;
  std::string status = strStatus;
  for (char& c : status)
    if (c == '\r' || c == '\n') c = ' ';
  Show(strIPID + ": " + status);
}

void ProgressHost::CheckAll() { Take(Unfinished()); }

bool ProgressHost::Stalled() {
  const Look look = LookAgain();
  // Read after the look, which may have waited for the database.
  const auto now = std::chrono::steady_clock::now();
  if (look == Look::kMoved) {
    lastMove_ = now;
    return false;
  }
  if (look == Look::kUntold) return false;
  // The checks run on the engine's clock, which tests speed up; a machine
  // that is only slow must not pass for an engine that stands still.
  return now - lastMove_ >= stallFloor_;
}

ProgressHost::Look ProgressHost::LookAgain() {
  const bool quiet = reports_ == 0;
  reports_ = 0;
  // An engine that waits for its server (a restart) does not stand still,
  // and the run's bound ends that wait: no look is taken meanwhile.
  const bool serverWaited = db::ServerWaitedSince(serverWaits_);
  if (!quiet || serverWaited) return Look::kMoved;
  // A case saved final whose report is still on its way is progress: its
  // worker is about to take the next case.
  const std::size_t doneBefore = done_;
  readFailed_ = false;
  const CaseStatuses statuses = Take(Unfinished());
  if (done_ != doneBefore || AllDone()) return Look::kMoved;
  const std::string downloading = std::to_string(ToInt(StatusEnum::Downloading));
  for (const auto& [id, status] : statuses) {
    if (status == downloading) return Look::kMoved;
  }
  // A database that stopped answering is not an engine that stands still;
  // one that never answers again is.
  const bool firstFailure = readFailed_ && !failedBefore_;
  failedBefore_ = readFailed_;
  return firstFailure ? Look::kUntold : Look::kQuiet;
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

CaseStatuses ProgressHost::Take(const std::vector<std::string>& ids) {
  std::vector<std::string> open;
  for (const std::string& id : ids) {
    const auto it = cases_.find(id);
    if (it != cases_.end() && !it->second && std::find(open.begin(), open.end(), id) == open.end())
      open.push_back(id);
  }
  if (open.empty()) return {};
  CaseStatuses statuses;
  try {
    statuses = statusesOf_(open);
    tableHeld_ = false;
  } catch (const com::ComError& e) {
    readFailed_ = true;
    // Another session's lock on the table is no server that went away.
    tableHeld_ = e.Number() == db::kErrLockWait;
    if (onReadFailed_ && !tableHeld_) onReadFailed_();
    return {};
  }
  for (const std::string& id : open) {
    const auto status = statuses.find(id);
    if (status == statuses.end() || !IsFinalStatus(status->second)) continue;
    auto it = cases_.find(id);
    if (it->second) continue;
    MarkFinal(it, id + ": " + StatusText(status->second));
  }
  return statuses;
}

void ProgressHost::Unwritten(const std::string& id, const std::string& reason) {
  ++reports_;
  if (std::none_of(unwritten_.begin(), unwritten_.end(), [&](const auto& u) { return u.first == id; }))
    unwritten_.emplace_back(id, reason);
  const auto it = cases_.find(id);
  if (it == cases_.end() || it->second) return;
  MarkFinal(it, "");
}

void ProgressHost::Deleted(const std::string& id) {
  ++reports_;
  const auto it = cases_.find(id);
  if (it == cases_.end() || it->second) return;
  MarkFinal(it, "");
}

void ProgressHost::LeaveOut(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) Drop(id);
  EndIfAllDone();
}

void ProgressHost::MarkFinal(std::map<std::string, bool>::iterator it, const std::string& line) {
  it->second = true;
  ++done_;
  if (!line.empty()) Show(line);
  EndIfAllDone();
}

void ProgressHost::EndIfAllDone() {
  if (AllDone() && !reported_) {
    reported_ = true;
    if (terminal_ && barShown_) out_ << "\n";
    onAllDone_();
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
