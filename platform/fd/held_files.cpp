#include "platform/fd/held_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace plat {
namespace {

struct Identity {
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified;
  bool operator==(const Identity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

struct Held {
  Identity identity;
  std::string path;
  std::string why;
};

std::mutex g_mutex;
std::vector<Held> g_held;  // guarded by g_mutex
// Most processes hold nothing: their writes ask no lock.
std::atomic<bool> g_any{false};

// What stands at path, a link not followed; none when nothing does.
std::optional<Identity> IdentityAt(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

std::vector<Held>::iterator Find(const Identity& identity) {
  return std::find_if(g_held.begin(), g_held.end(), [&](const Held& h) { return h.identity == identity; });
}

}  // namespace

void HoldFile(const std::string& path, const std::string& why) {
  const std::optional<Identity> identity = IdentityAt(path);
  if (!identity) return;
  const std::lock_guard lock(g_mutex);
  // Files no longer at the names they were held by are gone or changed.
  std::erase_if(g_held, [](const Held& h) { return IdentityAt(h.path) != h.identity; });
  if (const auto held = Find(*identity); held != g_held.end()) {
    held->why = why;
  } else {
    g_held.push_back({*identity, path, why});
  }
  g_any = true;
}

void ReleaseFile(const std::string& path) {
  if (!g_any.load()) return;
  const std::optional<Identity> identity = IdentityAt(path);
  if (!identity) return;
  const std::lock_guard lock(g_mutex);
  if (const auto held = Find(*identity); held != g_held.end()) g_held.erase(held);
  g_any = !g_held.empty();
}

std::string WhyHeld(const std::string& path) {
  if (!g_any.load()) return {};
  const std::optional<Identity> identity = IdentityAt(path);
  if (!identity) return {};
  const std::lock_guard lock(g_mutex);
  const auto held = Find(*identity);
  return held == g_held.end() ? std::string() : held->why;
}

}  // namespace plat
