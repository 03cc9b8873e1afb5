#include "updater/group_members.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace tarnex {
namespace {

constexpr size_t kMaxEntryBuffer = size_t{1} << 20;

// Calls `next(buffer, size)` (a *ent_r function: 0, ENOENT at the end, or
// an error) until the end, handing each entry to `take`; a buffer too small
// for an entry grows, and the entry is read again. False when the database
// could not be read whole.
template <typename Entry, typename Next, typename Take>
bool EachEntry(Next next, Take take) {
  std::vector<char> buffer(4096);
  for (;;) {
    Entry entry {};
    Entry* got = nullptr;
    const int rc = next(&entry, buffer.data(), buffer.size(), &got);
    if (rc == ERANGE && buffer.size() < kMaxEntryBuffer) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc == ENOENT) return true;
    if (rc != 0 || !got) return false;
    take(*got);
  }
}

struct Passwd {
  std::optional<std::string> userName;
  bool othersHaveIt = false;  // another user's primary group
  bool userHasIt = false;
};

std::optional<Passwd> ReadPasswd(gid_t gid, uid_t user, FILE* file) {
  Passwd out;
  const auto take = [&](const struct passwd& account) {
    if (account.pw_uid == user && !out.userName) out.userName = account.pw_name;
    if (account.pw_gid != gid) return;
    if (account.pw_uid == user) out.userHasIt = true;
    else out.othersHaveIt = true;
  };
  if (file) {
    if (!EachEntry<struct passwd>([&](auto... a) { return ::fgetpwent_r(file, a...); }, take)) return std::nullopt;
    return out;
  }
  // Looked up by ID too: a database that lists no entries still names us.
  std::vector<char> buffer(16384);
  struct passwd self {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(user, &self, buffer.data(), buffer.size(), &found) == 0 && found) take(self);
  ::setpwent();
  const bool whole = EachEntry<struct passwd>([](auto... a) { return ::getpwent_r(a...); }, take);
  ::endpwent();
  if (!whole) return std::nullopt;
  return out;
}

// The members every entry with `gid` names; nothing when no entry has it
// or the database could not be read whole.
std::optional<std::vector<std::string>> ReadMembers(gid_t gid, FILE* file) {
  bool found = false;
  std::vector<std::string> members;
  const auto take = [&](const struct group& group) {
    if (group.gr_gid != gid) return;
    found = true;
    for (char** name = group.gr_mem; name && *name; ++name) members.emplace_back(*name);
  };
  bool whole = false;
  if (file) {
    whole = EachEntry<struct group>([&](auto... a) { return ::fgetgrent_r(file, a...); }, take);
  } else {
    // By ID too, for databases that list no entries.
    std::vector<char> buffer(16384);
    struct group byId {};
    struct group* got = nullptr;
    if (::getgrgid_r(gid, &byId, buffer.data(), buffer.size(), &got) == 0 && got) take(byId);
    ::setgrent();
    whole = EachEntry<struct group>([](auto... a) { return ::getgrent_r(a...); }, take);
    ::endgrent();
  }
  if (!whole || !found) return std::nullopt;
  return members;
}

}  // namespace

bool GroupHoldsOnly(gid_t gid, uid_t user, AccountFiles files) {
  const std::optional<Passwd> passwd = ReadPasswd(gid, user, files.passwd);
  if (!passwd || !passwd->userName || passwd->othersHaveIt) return false;
  const std::optional<std::vector<std::string>> members = ReadMembers(gid, files.group);
  if (!members) return false;
  bool member = passwd->userHasIt;
  for (const std::string& name : *members) {
    if (name != *passwd->userName) return false;
    member = true;
  }
  return member;
}

bool GroupHoldsOnlyUs(gid_t gid) { return GroupHoldsOnly(gid, ::geteuid()); }

}  // namespace tarnex
