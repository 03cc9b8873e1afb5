/*
 * Works out which user's identity a root run should take on, and builds the environment for
 * programs started under it. UserWhoAsked settles the id first, then the account, the group and
 * the supplementary groups, each step using the ones before. An empty result can mean nobody asked
 * or a refusal, so callers must check `refusal` too. EnvironmentFor takes that result.
 */
#include "updater/invoking_user.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "updater/archive_password.h"

namespace tarnex {
namespace {

// A whole decimal id, or nothing.
std::optional<unsigned> Id(const char* text) {
  if (!text || !*text) return std::nullopt;
  const std::string_view view(text);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  // Parsing stops at the first non-digit, so "12x" fails the end check. 4294967295 is refused
  // because calls such as chown read that id as "leave unchanged".
  if (error != std::errc() || end != view.data() + view.size() || value == static_cast<unsigned>(-1))
    return std::nullopt;
  return value;
}

}  // namespace

std::optional<InvokingUser> UserWhoAsked(std::string& refusal) {
  refusal.clear();
  if (::getuid() != 0 || ::geteuid() != 0) return std::nullopt;
  const char* sudoUid = std::getenv("SUDO_UID");
  const char* pkexecUid = std::getenv("PKEXEC_UID");
  const char* named = sudoUid ? "SUDO_UID" : "PKEXEC_UID";
  const char* uidText = sudoUid ? sudoUid : pkexecUid;
  if (!uidText) return std::nullopt;
  const auto uid = Id(uidText);
  if (!uid) {
    refusal = std::string(named) + " is no user id";
    return std::nullopt;
  }
  if (*uid == 0) return std::nullopt;
  InvokingUser user;
  user.uid = *uid;
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* account = nullptr;
  // A failed lookup counts as no account, which is refused only for pkexec, since sudo supplies
  // the group itself.
  if (::getpwuid_r(user.uid, &entry, buffer.data(), buffer.size(), &account) != 0) account = nullptr;
  if (account) {
    user.name = account->pw_name;
    user.home = account->pw_dir;
  }
  if (sudoUid) {
    const auto gid = Id(std::getenv("SUDO_GID"));
    if (!gid) {
      refusal = "SUDO_GID is no group id";
      return std::nullopt;
    }
    user.gid = *gid;
  } else if (account) {
    user.gid = account->pw_gid;
  } else {
    refusal = "user " + std::to_string(user.uid) + " has no account";
    return std::nullopt;
  }
  user.groups = {user.gid};
  if (account) {
    int count = 32;
    for (int tries = 0; tries < 4; ++tries) {
      std::vector<gid_t> groups(static_cast<size_t>(count));
      // When the list is too short the call returns -1 and sets `count` to the size needed, so the
      // next try can fit. After four failures the primary group alone stays.
      const int got = ::getgrouplist(user.name.c_str(), user.gid, groups.data(), &count);
      if (got >= 0) {
        groups.resize(static_cast<size_t>(count));
        user.groups = std::move(groups);
        break;
      }
    }
  }
  return user;
}

std::vector<std::string> EnvironmentFor(const std::optional<InvokingUser>& user, const char* const* environment) {
  constexpr std::string_view kSet[] = {"HOME", "USER", "LOGNAME", "PATH"};
  std::vector<std::string> out;
  for (const char* const* item = environment; item && *item; ++item) {
    const std::string_view text(*item);
    const std::string_view name = text.substr(0, text.find('='));
    if (name == kPasswordVariable) continue;
    bool replaced = false;
    // Dropped so that the values added below are the only ones; with no user they pass through
    // unchanged.
    for (const std::string_view set : kSet) replaced |= user && name == set;
    if (!replaced) out.emplace_back(text);
  }
  if (!user) return out;
  if (!user->name.empty()) {
    out.push_back("HOME=" + user->home);
    out.push_back("USER=" + user->name);
    out.push_back("LOGNAME=" + user->name);
  }
  out.emplace_back("PATH=/usr/local/bin:/usr/bin:/bin");
  return out;
}

}  // namespace tarnex
