#include "updater/folder_trust.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/file_handle.h"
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

// A link's own mode means nothing; only its owner (or whoever may rename in
// its folder, judged as any folder above) can point it elsewhere.
std::string LinkRefusal(const struct stat& st) { return OwnedByUsOrRoot(st) ? std::string() : NotOwned(st); }

// Links followed on one walk at most, as the kernel allows.
constexpr int kMaxLinks = 40;

std::string Joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentOf(const std::string& folder) {
  const size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// The parts of a path in order, without empty and "." parts.
std::deque<std::string> Parts(const std::string& path) {
  std::deque<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    std::string part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = slash + 1;
  }
  return parts;
}

enum class Judged { kEveryFolder, kFoldersHoldingLinks };

// Walks `path` as given from "/" (a relative path from the current folder,
// whose own path holds no link), one part at a time and never through a
// link by name: a link is read through its own descriptor and followed only
// when it and the folder holding it pass the rule, so nobody but us or root
// can point the walk elsewhere, now or later. With kEveryFolder each folder
// on the way is judged as one above and the end folder as the one worked
// in; with kFoldersHoldingLinks only folders holding a link followed are.
TrustedFolder Walk(const std::string& path, Judged judged) {
  TrustedFolder result;
  const auto failed = [&](const std::string& at) {
    result.refusal = Quoted(at) + ": " + std::generic_category().message(errno);
    result.missing = errno == ENOENT || errno == ENOTDIR;
    return std::move(result);
  };
  if (path.empty()) {
    errno = ENOENT;
    return failed(path);
  }
  std::string full = path;
  if (path.front() != '/') {
    std::error_code ec;
    full = std::filesystem::current_path(ec).string() + "/" + path;
    if (ec) {
      errno = ec.value();
      return failed(path);
    }
  }
  std::deque<std::string> pending = Parts(full);
  // Each folder walked so far stays open, so ".." goes back to the folder
  // the walk came through, not to whatever a name now holds.
  std::vector<korm::FileHandle> walked;
  walked.emplace_back(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::string at = "/";
  int links = 0;
  for (;;) {
    const int folder = walked.back().get();
    struct stat st {};
    if (folder < 0 || ::fstat(folder, &st) != 0) return failed(at);
    if (judged == Judged::kEveryFolder) {
      const std::string why = pending.empty() ? WorkedInRefusal(folder, st) : AboveRefusal(folder, st);
      if (!why.empty()) {
        result.refusal = Quoted(at) + " " + why;
        return result;
      }
    }
    if (pending.empty()) break;
    const std::string part = std::move(pending.front());
    pending.pop_front();
    if (part == "..") {
      if (walked.size() > 1) walked.pop_back();
      at = ParentOf(at);
      continue;
    }
    const std::string next = Joined(at, part);
    korm::FileHandle item(::openat(folder, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!item.valid() || ::fstat(item.get(), &st) != 0) return failed(next);
    if (S_ISLNK(st.st_mode)) {
      struct stat holding {};
      if (::fstat(folder, &holding) != 0) return failed(at);
      if (const std::string why = AboveRefusal(folder, holding); !why.empty()) {
        result.refusal = Quoted(at) + " " + why;
        return result;
      }
      if (const std::string why = LinkRefusal(st); !why.empty()) {
        result.refusal = Quoted(next) + " (a link) " + why;
        return result;
      }
      if (++links > kMaxLinks) {
        errno = ELOOP;
        return failed(next);
      }
      // Read through the link's own descriptor: the target judged is the
      // target followed.
      std::string target(PATH_MAX, '\0');
      const ssize_t size = ::readlinkat(item.get(), "", target.data(), target.size());
      if (size < 0) return failed(next);
      if (size == 0 || static_cast<size_t>(size) >= target.size()) {
        errno = size == 0 ? ENOENT : ENAMETOOLONG;
        return failed(next);
      }
      target.resize(static_cast<size_t>(size));
      if (target.front() == '/') {
        walked.resize(1);
        at = "/";
      }
      const std::deque<std::string> parts = Parts(target);
      pending.insert(pending.begin(), parts.begin(), parts.end());
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      return failed(next);
    }
    // Folders passed through need only be searchable, as the kernel's own
    // walk asks; the end folder is opened for reading below.
    walked.push_back(std::move(item));
    at = next;
  }
  result.fd.reset(::openat(walked.back().get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!result.fd.valid()) return failed(at);
  return result;
}

}  // namespace

TrustedFolder OpenTrustedFolder(const std::string& path) { return Walk(path, Judged::kEveryFolder); }

TrustedFolder OpenFolderThroughTrustedLinks(const std::string& path) {
  return Walk(path, Judged::kFoldersHoldingLinks);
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
