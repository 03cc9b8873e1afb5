#include "platform/http/transfer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>

#include "platform/http/transfer_control.h"

namespace http {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Longest single wait for socket activity; curl's own timers cut it shorter.
constexpr std::chrono::milliseconds kMaxPollWait{1000};

struct Progress {
  curl_off_t uploaded = -1;
  curl_off_t downloaded = -1;
  long headerBytes = -1;

  bool operator==(const Progress&) const = default;
};

struct ConnectState {
  unsigned connections = 0;  // bumped each time a connection is ready for a request
};

// Called once a connection (new or reused) is ready, before the request goes out.
int OnConnectionReady(void* clientp, char*, char*, int, int) {
  ++static_cast<ConnectState*>(clientp)->connections;
  return CURL_PREREQFUNC_OK;
}

// "2 s", "0.4 s", "1.25 s": a time-out as the settings give it, in seconds.
std::string Seconds(std::chrono::milliseconds ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(ms.count()) / 1000.0);
  std::string s(text);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s + " s";
}

// The words of a reply ended at its bound.
std::string BoundText(int32_t receiveMs, std::size_t bytes, std::chrono::milliseconds took) {
  return "the reply was slower than its bound of the receive time-out (" +
         Seconds(std::chrono::milliseconds(receiveMs)) + ") for each " +
         std::to_string(kReplyBytesPerReceiveTimeout / 1024) + " KiB: " + std::to_string(bytes) + " bytes in " +
         Seconds(took);
}

Progress ReadProgress(CURL* easy) {
  Progress p;
  curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &p.uploaded);
  curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &p.downloaded);
  curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &p.headerBytes);
  return p;
}

// Hooks the connection callback to `state` for one transfer only.
class ConnectWatch {
 public:
  ConnectWatch(CURL* easy, ConnectState* state) : easy_(easy) {
    curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &OnConnectionReady);
    curl_easy_setopt(easy_, CURLOPT_PREREQDATA, state);
  }
  ~ConnectWatch() {
    curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, nullptr);
    curl_easy_setopt(easy_, CURLOPT_PREREQDATA, nullptr);
  }
  ConnectWatch(const ConnectWatch&) = delete;
  ConnectWatch& operator=(const ConnectWatch&) = delete;

 private:
  CURL* easy_;
};

// Keeps the easy handle in the multi handle for the life of one transfer.
class Attached {
 public:
  Attached(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) { ok_ = curl_multi_add_handle(multi, easy) == CURLM_OK; }
  ~Attached() {
    if (ok_) curl_multi_remove_handle(multi_, easy_);
  }
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;
  bool ok() const { return ok_; }

 private:
  CURLM* multi_;
  CURL* easy_;
  bool ok_ = false;
};

// Transfers under way, so that a cancel wakes each one at once.
std::mutex g_runningMutex;
std::set<CURLM*> g_running;
std::atomic<bool> g_cancelled{false};

class Running {
 public:
  explicit Running(CURLM* multi) : multi_(multi) {
    const std::lock_guard lock(g_runningMutex);
    g_running.insert(multi_);
  }
  ~Running() {
    const std::lock_guard lock(g_runningMutex);
    g_running.erase(multi_);
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  CURLM* multi_;
};

}  // namespace

void CancelTransfers() {
  g_cancelled = true;
  const std::lock_guard lock(g_runningMutex);
  for (CURLM* multi : g_running) curl_multi_wakeup(multi);
}

void AllowTransfers() { g_cancelled = false; }

bool TransfersCancelled() { return g_cancelled; }

std::chrono::milliseconds ReplyAllowance(int32_t receiveMs, std::size_t bytes) {
  if (receiveMs <= 0) return std::chrono::milliseconds::max();
  const std::size_t shares = 1 + bytes / kReplyBytesPerReceiveTimeout;
  const auto limit = static_cast<std::size_t>(std::chrono::milliseconds::max().count() / receiveMs);
  if (shares >= limit) return std::chrono::milliseconds::max();
  return std::chrono::milliseconds(static_cast<int64_t>(receiveMs) * static_cast<int64_t>(shares));
}

CURLcode RunTransfer(CURLM* multi, CURL* easy, std::size_t bodySize, const PhaseTimeouts& timeouts,
                     std::string* whyEnded) {
  ConnectState connect;
  ConnectWatch watch(easy, &connect);

  const Running registered(multi);
  Attached attached(multi, easy);
  if (!attached.ok()) return CURLE_FAILED_INIT;

  unsigned seenConnections = 0;
  Progress last;
  auto lastActivity = SteadyClock::now();
  // When the reply phase began (the request sent); the reply's total time
  // is bounded from there, whatever keeps its connection busy.
  std::optional<SteadyClock::time_point> replyBegan;
  while (true) {
    if (g_cancelled) return CURLE_ABORTED_BY_CALLBACK;
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) return msg->data.result;
    }
    if (running == 0) return CURLE_OK;

    auto wait = kMaxPollWait;
    const auto now = SteadyClock::now();
    const Progress progress = ReadProgress(easy);
    if (connect.connections != seenConnections || !(progress == last)) {
      seenConnections = connect.connections;
      last = progress;
      lastActivity = now;
    }
    if (seenConnections > 0) {
      // Sending until the first reply byte, as long as body bytes remain.
      const bool sending = progress.headerBytes <= 0 && progress.uploaded < static_cast<curl_off_t>(bodySize);
      const int32_t limitMs = sending ? timeouts.sendMs : timeouts.receiveMs;
      if (limitMs > 0) {
        const auto deadline = lastActivity + std::chrono::milliseconds(limitMs);
        if (now >= deadline) return CURLE_OPERATION_TIMEDOUT;
        wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
      }
      if (!sending && !replyBegan) replyBegan = now;
      if (replyBegan && timeouts.receiveMs > 0) {
        const std::size_t bytes = static_cast<std::size_t>(std::max<curl_off_t>(progress.downloaded, 0)) +
                                  static_cast<std::size_t>(std::max(progress.headerBytes, 0L));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(now - *replyBegan);
        const std::chrono::milliseconds allowed = ReplyAllowance(timeouts.receiveMs, bytes);
        if (took >= allowed) {
          if (whyEnded != nullptr) *whyEnded = BoundText(timeouts.receiveMs, bytes, took);
          return CURLE_OPERATION_TIMEDOUT;
        }
        // The next byte may raise the allowance; until then it is where it is.
        wait = std::min(wait, allowed - took);
      }
    }
    if (curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr) != CURLM_OK) {
      return CURLE_OUT_OF_MEMORY;
    }
  }
}

}  // namespace http
