#include "bench/fair_download_peer.h"

#include "platform/http/curl_handles.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace benchpeer {
namespace {

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

size_t Collect(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// Written and synced, as the engine writes a downloaded file.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool ok = done == bytes.size() && ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::string Title(const std::string& page) {
  const size_t open = page.find("<title>");
  const size_t close = page.find("</title>", open);
  if (open == std::string::npos || close == std::string::npos) return {};
  return page.substr(open + 7, close - open - 7);
}

class CaseRows {
 public:
  explicit CaseRows(const std::string& file) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(raw);
    sqlite3_busy_timeout(db_.get(), 15000);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_.get(),
                       "UPDATE CaseInfo SET DownloadStatusID = '8', DocStatusID = '1', Name = ?, "
                       "LawStatus = 'Granted', ErrInfo = NULL WHERE ID = ?",
                       -1, &stmt, nullptr);
    update_.reset(stmt);
  }

  bool Save(const std::string& id, const std::string& name) {
    if (!Exec("BEGIN IMMEDIATE")) return false;
    sqlite3_bind_text(update_.get(), 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(update_.get(), 2, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(update_.get()) == SQLITE_DONE && sqlite3_changes(db_.get()) == 1;
    sqlite3_reset(update_.get());
    return Exec(ok ? "COMMIT" : "ROLLBACK") && ok;
  }

 private:
  bool Exec(const char* sql) { return sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

  std::unique_ptr<sqlite3, DbCloser> db_;
  std::unique_ptr<sqlite3_stmt, StmtFinalizer> update_;
};

// Files and rows are written on threads of their own, as many as transfers
// run at a time (the engine's adapter threads write theirs in parallel too),
// so the transfers go on while a file is synced or a row committed.
class Writer {
 public:
  Writer(const std::string& databaseFile, int threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this, databaseFile] { Run(databaseFile); });
  }
  ~Writer() { Finish(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Add(std::string id, std::string name, std::string file, std::string pdf) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back({std::move(id), std::move(name), std::move(file), std::move(pdf)});
    }
    ready_.notify_one();
  }
  // Waits until everything added is written; the first failure, or "".
  std::string Finish() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
    std::lock_guard lock(mutex_);
    return failure_;
  }

 private:
  struct Job {
    std::string id, name, file, pdf;
  };
  void Run(const std::string& databaseFile) {
    CaseRows rows(databaseFile);
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return done_ || !queue_.empty(); });
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      std::string failed;
      if (!WriteFile(job.file, job.pdf)) failed = "cannot write " + job.file;
      if (!rows.Save(job.id, job.name)) failed = "cannot save case " + job.id;
      if (!failed.empty()) {
        std::lock_guard lock(mutex_);
        if (failure_.empty()) failure_ = failed;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> queue_;
  bool done_ = false;
  std::string failure_;
  std::vector<std::thread> threads_;
};

struct Transfer {
  size_t caseIndex = 0;
  enum Kind { kBase, kPage, kPdf } kind = kPage;
};

struct CaseProgress {
  int pending = 0;
  std::string name;
  std::string pdf;
};

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

std::string FetchAll(const std::vector<std::string>& urls, int parallel, bool keepBodies,
                     const std::function<void(size_t, std::string&&)>& done) {
  std::unique_ptr<CURLM, http::CurlMultiDeleter> multi(curl_multi_init());
  curl_multi_setopt(multi.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(parallel));
  std::vector<std::unique_ptr<CURL, http::CurlEasyDeleter>> slots;
  std::vector<std::string> bodies(static_cast<size_t>(parallel));
  size_t next = 0;
  // The slot's index rides along as the transfer's private pointer.
  auto start = [&](CURL* easy, size_t slot) {
    bodies[slot].clear();
    curl_easy_setopt(easy, CURLOPT_URL, urls[next].c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[slot]);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(next * static_cast<size_t>(parallel) + slot));
    ++next;
    curl_multi_add_handle(multi.get(), easy);
  };
  for (int i = 0; i < parallel && next < urls.size(); ++i) {
    slots.emplace_back(curl_easy_init());
    curl_easy_setopt(slots.back().get(), CURLOPT_WRITEFUNCTION, keepBodies ? &Collect : &Discard);
    start(slots.back().get(), static_cast<size_t>(i));
  }
  std::string failure;
  int running = 0;
  do {
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) return "curl_multi_perform failed";
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      void* tag = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, &tag);
      const size_t index = reinterpret_cast<size_t>(tag) / static_cast<size_t>(parallel);
      const size_t slot = reinterpret_cast<size_t>(tag) % static_cast<size_t>(parallel);
      if ((msg->data.result != CURLE_OK || status != 200) && failure.empty()) {
        failure = "transfer of " + urls[index] + " failed";
      }
      curl_multi_remove_handle(multi.get(), easy);
      done(index, std::move(bodies[slot]));
      if (next < urls.size()) {
        start(easy, slot);
        ++running;
      }
    }
    if (running > 0) curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
  } while (running > 0);
  return failure;
}

std::string RunFairPeer(const std::string& databaseFile, const std::vector<PeerCase>& cases, int parallel) {
  Writer writer(databaseFile, parallel);
  std::vector<std::string> urls;
  std::vector<Transfer> transfers;
  std::vector<CaseProgress> progress(cases.size());
  const auto add = [&](size_t i, Transfer::Kind kind, const std::string& url) {
    urls.push_back(url);
    transfers.push_back({i, kind});
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const PeerCase& c = cases[i];
    add(i, Transfer::kBase, c.baseUrl);
    for (const std::string& url : c.pageUrls) add(i, Transfer::kPage, url);
    add(i, Transfer::kPdf, c.pdfUrl);
    progress[i].pending = static_cast<int>(c.pageUrls.size()) + 2;
  }
  const std::string failure = FetchAll(urls, parallel, true, [&](size_t index, std::string&& body) {
    const Transfer& t = transfers[index];
    CaseProgress& p = progress[t.caseIndex];
    if (t.kind == Transfer::kBase) p.name = Title(body);
    if (t.kind == Transfer::kPdf) p.pdf = std::move(body);
    if (--p.pending == 0) {
      const PeerCase& c = cases[t.caseIndex];
      writer.Add(c.id, std::move(p.name), c.pdfFile, std::move(p.pdf));
    }
  });
  const std::string written = writer.Finish();
  return failure.empty() ? written : failure;
}

}  // namespace benchpeer
