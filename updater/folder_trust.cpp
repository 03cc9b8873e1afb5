#include "updater/folder_trust.h"

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "common/tree_at.h"
#include "updater/updater_log.h"

namespace tarnex {
namespace {

std::string Quoted(const std::string& path) { return "\"" + LoggedName(path) + "\""; }

std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

std::string NotOwned(const struct stat& st) {
  return "is owned by user " + std::to_string(st.st_uid) + ", not by the user the updater runs as (" +
         std::to_string(::geteuid()) + ")";
}

// Whether the group holds no user but the one the updater runs as: a user's
// own group (umask 002 setups write folders it may write) gives no one else
// anything. A group with no member at all is no user's own.
bool GroupOnlyOurs(gid_t gid) {
  const uid_t us = ::geteuid();
  const struct group* group = ::getgrgid(gid);
  const struct passwd* self = ::getpwuid(us);
  if (!group || !self) return false;
  const std::string ourName = self->pw_name;
  bool member = false;
  for (char** name = group->gr_mem; name && *name; ++name) {
    if (ourName != *name) return false;
    member = true;
  }
  ::setpwent();
  bool others = false;
  while (const struct passwd* user = ::getpwent()) {
    if (user->pw_gid != gid) continue;
    if (user->pw_uid == us) member = true;
    else others = true;
  }
  ::endpwent();
  return member && !others;
}

std::string Writable(const struct stat& st) {
  if (st.st_mode & S_IWOTH) return "can be written by every user (mode " + Octal(st.st_mode) + ")";
  if ((st.st_mode & S_IWGRP) && !GroupOnlyOurs(st.st_gid))
    return "can be written by its group (mode " + Octal(st.st_mode) + ")";
  return {};
}

bool OwnedByUsOrRoot(const struct stat& st) { return st.st_uid == ::geteuid() || st.st_uid == 0; }

// A folder above the one worked in: nobody else may rename what lies in it,
// unless it is root's and sticky (then each may rename only their own).
std::string AboveRefusal(const struct stat& st) {
  if (!OwnedByUsOrRoot(st)) return NotOwned(st);
  if (st.st_uid == 0 && (st.st_mode & S_ISVTX)) return {};
  return Writable(st);
}

std::string WorkedInRefusal(const struct stat& st) {
  if (st.st_uid != ::geteuid()) return NotOwned(st);
  return Writable(st);
}

}  // namespace

TrustedFolder OpenTrustedFolder(const std::string& path) {
  TrustedFolder result;
  const std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
  if (!real) {
    result.refusal = Quoted(path) + ": " + std::generic_category().message(errno);
    return result;
  }
  const std::string resolved = real.get();
  korm::FileHandle folder(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::string at = "/";
  size_t start = 1;
  for (;;) {
    struct stat st {};
    if (!folder.valid() || ::fstat(folder.get(), &st) != 0) {
      result.refusal = Quoted(at) + ": " + std::generic_category().message(errno);
      return result;
    }
    const bool last = start >= resolved.size();
    const std::string why = last ? WorkedInRefusal(st) : AboveRefusal(st);
    if (!why.empty()) {
      result.refusal = Quoted(at) + " " + why;
      return result;
    }
    if (last) break;
    const size_t slash = std::min(resolved.find('/', start), resolved.size());
    const std::string part = resolved.substr(start, slash - start);
    at = resolved.substr(0, slash);
    // A link put on the way since the path was resolved stops the walk.
    folder = korm::OpenFolderAt(folder.get(), part);
    start = slash + 1;
  }
  result.fd = std::move(folder);
  return result;
}

std::string RefusalLine(const std::string& what, const std::string& path, const std::string& why) {
  return what + " " + Quoted(path) + " is not trusted: " + why + ": nothing is applied";
}

void SayProgramFolderRefused(const std::string& folder, const std::string& refusal) {
  std::fputs((RefusalLine("Program folder", folder, refusal) + "\n").c_str(), stderr);
}

std::string ItemRefusal(const struct stat& st) {
  if (!OwnedByUsOrRoot(st)) return NotOwned(st);
  return S_ISDIR(st.st_mode) ? Writable(st) : std::string();
}

std::string ProgramRefusal(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  if (!OwnedByUsOrRoot(st)) return NotOwned(st);
  return Writable(st);
}

}  // namespace tarnex
