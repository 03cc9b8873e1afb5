#include "updater/folder_trust.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "common/tree_at.h"
#include "updater/group_members.h"
#include "updater/updater_log.h"
#include "updater/write_acl.h"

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

std::string Writable(int fd, const struct stat& st) {
  if (st.st_mode & S_IWOTH) return "can be written by every user (mode " + Octal(st.st_mode) + ")";
  // Named first: with an ACL the group bits are its mask, not the group's.
  if (std::string why = AclWriteRefusal(fd, st); !why.empty()) return why;
  if ((st.st_mode & S_IWGRP) && !GroupHoldsOnlyUs(st.st_gid))
    return "can be written by its group (mode " + Octal(st.st_mode) + ")";
  return {};
}

bool OwnedByUsOrRoot(const struct stat& st) { return st.st_uid == ::geteuid() || st.st_uid == 0; }

// A folder above the one worked in: nobody else may rename what lies in it,
// unless it is root's and sticky (then each may rename only their own).
std::string AboveRefusal(int fd, const struct stat& st) {
  if (!OwnedByUsOrRoot(st)) return NotOwned(st);
  if (st.st_uid == 0 && (st.st_mode & S_ISVTX)) return {};
  return Writable(fd, st);
}

std::string WorkedInRefusal(int fd, const struct stat& st) {
  if (st.st_uid != ::geteuid()) return NotOwned(st);
  return Writable(fd, st);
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
    const std::string why = last ? WorkedInRefusal(folder.get(), st) : AboveRefusal(folder.get(), st);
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

std::string ItemRefusal(int fd, const struct stat& st) {
  if (!OwnedByUsOrRoot(st)) return NotOwned(st);
  return S_ISDIR(st.st_mode) ? Writable(fd, st) : AclWriteRefusal(fd, st);
}

std::string ProgramRefusal(int fd, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  if (!OwnedByUsOrRoot(st)) return NotOwned(st);
  return Writable(fd, st);
}

}  // namespace tarnex
