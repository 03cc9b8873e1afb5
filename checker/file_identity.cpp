/*
 * Takes a file's identity from stat or fstat, compares two of them, and carries one as a line of
 * seven numbers. Both ways of taking it go through one conversion, so an identity from an open
 * descriptor can be compared with one taken later from a path. The text is written and read in the
 * same field order, which must change on both sides together.
 */
#include "checker/file_identity.h"

#include <sys/stat.h>

#include <charconv>
#include <sstream>

namespace brivo::check {

namespace {

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

FileIdentity IdentityOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, static_cast<uint64_t>(st.st_size), st.st_mtim, st.st_ctim};
}

// Reads one number and the blank after it (none after the last).
template <typename Number>
bool ReadNumber(std::string_view& text, Number& value) {
  // from_chars skips no leading blanks, and one blank at most is removed after a number: "12 7"
  // gives 12 and leaves "7", while a second blank makes the next read fail.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return true;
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

std::string IdentityText(const FileIdentity& identity) {
  std::ostringstream text;
  text << identity.device << ' ' << identity.inode << ' ' << identity.size << ' ' << identity.modified.tv_sec << ' '
       << identity.modified.tv_nsec << ' ' << identity.changed.tv_sec << ' ' << identity.changed.tv_nsec;
  return text.str();
}

bool IdentityFromText(std::string_view text, FileIdentity& identity) {
  FileIdentity read;
  // Reading stops at the first field that fails, and text left after the seventh number is
  // refused; identity is written only when the whole line was read.
  const bool whole = ReadNumber(text, read.device) && ReadNumber(text, read.inode) && ReadNumber(text, read.size) &&
                     ReadNumber(text, read.modified.tv_sec) && ReadNumber(text, read.modified.tv_nsec) &&
                     ReadNumber(text, read.changed.tv_sec) && ReadNumber(text, read.changed.tv_nsec) && text.empty();
  if (whole) identity = read;
  return whole;
}

std::string NotTheFileChecked(const std::string& path, const FileIdentity& checked) {
  FileIdentity now;
  // Device and inode come first, so a file put in the place of the checked one is told apart from
  // the same file written to. A path that cannot be looked at counts as no longer holding it.
  if (!Identify(path, now) || now.device != checked.device || now.inode != checked.inode) {
    return "the path no longer holds the file checked";
  }
  if (now.size != checked.size || !SameTimes(now, checked)) {
    return "the file changed while it was checked";
  }
  return {};
}

}  // namespace brivo::check
