#include "checker/file_identity.h"

#include <sys/stat.h>

namespace brivo::check {

namespace {

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

FileIdentity IdentityOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, static_cast<uint64_t>(st.st_size), st.st_mtim, st.st_ctim};
}

}  // namespace

bool Identify(const std::string& path, FileIdentity& identity) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  identity = IdentityOf(st);
  return true;
}

bool IdentifyOpen(int fd, FileIdentity& identity) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  identity = IdentityOf(st);
  return true;
}

bool SameTimes(const FileIdentity& a, const FileIdentity& b) {
  return SameTime(a.modified, b.modified) && SameTime(a.changed, b.changed);
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && SameTimes(a, b);
}

std::string NotTheFileChecked(const std::string& path, const FileIdentity& checked) {
  FileIdentity now;
  if (!Identify(path, now) || now.device != checked.device || now.inode != checked.inode) {
    return "the path no longer holds the file checked";
  }
  if (now.size != checked.size || !SameTimes(now, checked)) {
    return "the file changed while it was checked";
  }
  return {};
}

}  // namespace brivo::check
