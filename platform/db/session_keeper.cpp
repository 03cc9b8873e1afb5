#include "platform/db/session_keeper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "platform/db/connection_string.h"

namespace db {
namespace {

// The keeper that keeps this thread's sessions; null when none lives.
thread_local SessionKeeper* t_keeper = nullptr;

// Sessions kept of one server, login and time-outs: as many as a thread has
// open at once in the usual run of its work.
constexpr std::size_t kServerSessionsPerKey = 4;
// Server keys begin so; a file's key begins with its path, never empty.
constexpr char kServerKeyPrefix = '\n';

bool IsServerKey(const std::string& key) { return !key.empty() && key.front() == kServerKeyPrefix; }

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A server session's key: every entry of the connection string (the login
// included) and what the open set on it.
std::string ServerKey(const ConnectionString& connection, const OpenOptions& options) {
  std::string key(1, kServerKeyPrefix);
  for (const auto& [name, value] : connection.Entries()) {
    key += Lower(name) + '\x1f' + value + '\x1e';
  }
  return key + std::to_string(options.connectionTimeout) + "," + std::to_string(options.commandTimeout) + "," +
         std::to_string(options.mode);
}

std::string CanonicalFile(const std::string& file) {
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::weakly_canonical(file, ec);
  return ec ? std::string() : path.string();
}

std::string FileOfKey(const std::string& key) { return key.substr(0, key.rfind('\n')); }

// The file's identity; false when it is gone.
bool Identify(const std::string& file, dev_t& device, ino_t& inode) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  device = st.st_dev;
  inode = st.st_ino;
  return true;
}

}  // namespace

SessionKeeper::SessionKeeper() : owner_(::getpid()) {
  if (t_keeper) return;
  t_keeper = this;
  keeps_ = true;
}

SessionKeeper::~SessionKeeper() {
  if (!keeps_) return;
  t_keeper = nullptr;
  Forsake();
}

void SessionKeeper::Forsake() {
  if (owner_ != ::getpid()) {
    // The parent's: closing them here would touch its locks and log.
    for (Entry& e : kept_) static_cast<void>(e.session.release());
    owner_ = ::getpid();
  }
  kept_.clear();
}

std::string KeptSessions::Key(const ConnectionString& connection, const OpenOptions& options, bool keepServer) {
  if (!t_keeper) return {};
  const std::string provider = Lower(connection.Get("Provider"));
  if (keepServer && provider != "sqlite" && !connection.Get("Server").empty()) return ServerKey(connection, options);
  const std::string file = connection.Get("Data Source");
  if (provider != "sqlite" || file.empty() || file == ":memory:" || file.starts_with("file:")) return {};
  const std::string canonical = CanonicalFile(file);
  if (canonical.empty()) return {};
  // The lock wait is set when a session opens.
  return canonical + "\n" + std::to_string(options.connectionTimeout);
}

std::unique_ptr<Backend> KeptSessions::Take(const std::string& key) {
  if (!t_keeper || key.empty()) return nullptr;
  if (t_keeper->owner_ != ::getpid()) t_keeper->Forsake();
  auto& kept = t_keeper->kept_;
  if (IsServerKey(key)) {
    // The latest kept first; one its server ended meanwhile is closed.
    for (;;) {
      const auto it = std::find_if(kept.rbegin(), kept.rend(), [&](const auto& e) { return e.key == key; });
      if (it == kept.rend()) return nullptr;
      std::unique_ptr<Backend> session = std::move(it->session);
      kept.erase(std::next(it).base());
      if (!session->Ended()) return session;
    }
  }
  const auto it = std::find_if(kept.begin(), kept.end(), [&](const auto& e) { return e.key == key; });
  if (it == kept.end()) return nullptr;
  std::unique_ptr<Backend> session = std::move(it->session);
  const dev_t keptDevice = it->device;
  const ino_t keptInode = it->inode;
  kept.erase(it);
  dev_t device = 0;
  ino_t inode = 0;
  // A file removed or put in its place since is opened afresh.
  if (!Identify(FileOfKey(key), device, inode) || device != keptDevice || inode != keptInode) return nullptr;
  return session;
}

void KeptSessions::Give(const std::string& key, std::unique_ptr<Backend> session) {
  if (!t_keeper || key.empty()) return;
  if (t_keeper->owner_ != ::getpid()) t_keeper->Forsake();
  // A transaction begun as text would hold the file's lock (a server's
  // row locks) for as long as the session is kept; closing the session
  // rolls it back.
  if (session->InTransaction()) return;
  auto& kept = t_keeper->kept_;
  const auto same =
      static_cast<std::size_t>(std::count_if(kept.begin(), kept.end(), [&](const auto& e) { return e.key == key; }));
  if (IsServerKey(key)) {
    if (same < kServerSessionsPerKey) kept.push_back({key, 0, 0, std::move(session)});
    return;
  }
  if (same > 0) return;
  SessionKeeper::Entry entry{key, 0, 0, nullptr};
  if (!Identify(FileOfKey(key), entry.device, entry.inode)) return;
  entry.session = std::move(session);
  kept.push_back(std::move(entry));
}

void CloseKeptSession(const std::string& file) {
  if (!t_keeper) return;
  if (t_keeper->owner_ != ::getpid()) t_keeper->Forsake();
  const std::string canonical = CanonicalFile(file);
  std::erase_if(t_keeper->kept_, [&](const auto& e) { return FileOfKey(e.key) == canonical; });
}

void CloseKeptSessions() {
  if (!t_keeper) return;
  if (t_keeper->owner_ != ::getpid()) t_keeper->Forsake();
  t_keeper->kept_.clear();
}

void RemoveSqliteFile(const std::string& file) {
  CloseKeptSession(file);
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file + suffix, ec);
}

}  // namespace db
