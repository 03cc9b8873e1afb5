#include "common/zip_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/file_handle.h"
#include "platform/fd/file_beside.h"

namespace korm::zip {
namespace {

namespace fs = std::filesystem;

struct ReaderFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderFree>;
using Writer = std::unique_ptr<archive, WriterFree>;

// Entry names are UTF-8 like all text here; the archive library converts
// names to the locale's character set, so the calling thread works in a
// UTF-8 locale while it handles an archive.
class ScopedUtf8Locale {
 public:
  ScopedUtf8Locale() : locale_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
    if (locale_) previous_ = ::uselocale(locale_);
  }
  ~ScopedUtf8Locale() {
    if (!locale_) return;
    ::uselocale(previous_);
    ::freelocale(locale_);
  }
  ScopedUtf8Locale(const ScopedUtf8Locale&) = delete;
  ScopedUtf8Locale& operator=(const ScopedUtf8Locale&) = delete;

 private:
  locale_t locale_;
  locale_t previous_ = LC_GLOBAL_LOCALE;
};

Reader OpenReader(const std::string& path) {
  Reader a(archive_read_new());
  if (!a) return nullptr;
  archive_read_support_format_zip(a.get());
  if (archive_read_open_filename(a.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) return nullptr;
  return a;
}

// A warning (a name the locale cannot show) still delivers the entry.
bool HeaderRead(int rc) { return rc == ARCHIVE_OK || rc == ARCHIVE_WARN; }

std::string EntryName(archive_entry* e) {
  if (const char* utf8 = archive_entry_pathname_utf8(e)) return utf8;
  if (const char* raw = archive_entry_pathname(e)) return raw;
  return {};
}

std::string FirstComponent(const std::string& name) {
  size_t start = 0;
  while (true) {
    const size_t end = name.find('/', start);
    std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty() && part != ".") return part;
    if (end == std::string::npos) return {};
    start = end + 1;
  }
}

using Entry = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

Entry NewEntry() { return Entry(archive_entry_new(), archive_entry_free); }

// Writes the header of an entry read from another archive. A fresh entry
// carries the name as UTF-8 whatever the locale can show.
bool CopyEntryHeader(archive_entry* from, archive* to) {
  const std::string name = EntryName(from);
  if (name.empty()) return false;  // a damaged entry; the writer cannot take it
  Entry e = NewEntry();
  archive_entry_set_pathname_utf8(e.get(), name.c_str());
  archive_entry_set_filetype(e.get(), archive_entry_filetype(from));
  archive_entry_set_perm(e.get(), archive_entry_perm(from));
  if (archive_entry_size_is_set(from)) archive_entry_set_size(e.get(), archive_entry_size(from));
  if (archive_entry_mtime_is_set(from))
    archive_entry_set_mtime(e.get(), archive_entry_mtime(from), archive_entry_mtime_nsec(from));
  if (const char* link = archive_entry_symlink_utf8(from)) archive_entry_set_symlink_utf8(e.get(), link);
  return archive_write_header(to, e.get()) == ARCHIVE_OK;
}

bool CopyEntryData(archive* from, archive* to) {
  std::array<char, 64 * 1024> buffer;
  while (true) {
    const la_ssize_t n = archive_read_data(from, buffer.data(), buffer.size());
    if (n == 0) return true;
    if (n < 0 || archive_write_data(to, buffer.data(), static_cast<size_t>(n)) != n) return false;
  }
}

bool WriteFileEntry(archive* w, const fs::path& file, const std::string& name) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  FileHandle fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  Entry e = NewEntry();
  archive_entry_set_pathname_utf8(e.get(), name.c_str());
  archive_entry_set_filetype(e.get(), AE_IFREG);
  archive_entry_set_perm(e.get(), st.st_mode & 07777);
  archive_entry_set_size(e.get(), st.st_size);
  archive_entry_set_mtime(e.get(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  if (archive_write_header(w, e.get()) != ARCHIVE_OK) return false;
  std::array<char, 64 * 1024> buffer;
  while (true) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n == 0) return true;
    if (n < 0 || archive_write_data(w, buffer.data(), static_cast<size_t>(n)) != n) return false;
  }
}

bool WriteFolderEntry(archive* w, const fs::path& folder, const std::string& name) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return false;
  Entry e = NewEntry();
  archive_entry_set_pathname_utf8(e.get(), (name + "/").c_str());
  archive_entry_set_filetype(e.get(), AE_IFDIR);
  archive_entry_set_perm(e.get(), st.st_mode & 07777);
  archive_entry_set_mtime(e.get(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  if (archive_write_header(w, e.get()) != ARCHIVE_OK) return false;
  std::error_code ec;
  std::vector<fs::path> children;
  for (const auto& entry : fs::directory_iterator(folder, ec)) children.push_back(entry.path());
  if (ec) return false;
  std::sort(children.begin(), children.end());
  for (const auto& child : children) {
    const std::string childName = name + "/" + child.filename().string();
    const bool ok = fs::is_directory(child, ec) ? WriteFolderEntry(w, child, childName)
                                                : WriteFileEntry(w, child, childName);
    if (!ok) return false;
  }
  return true;
}

// Writes the archive anew into `fd`: the old entries, then the new item.
bool Rewrite(const std::string& archivePath, int fd, const fs::path& source, const std::string& name) {
  Writer w(archive_write_new());
  // Names are stored as UTF-8 and marked so.
  if (!w || archive_write_set_format_zip(w.get()) != ARCHIVE_OK ||
      archive_write_set_format_option(w.get(), "zip", "hdrcharset", "UTF-8") != ARCHIVE_OK ||
      archive_write_open_fd(w.get(), fd) != ARCHIVE_OK)
    return false;
  Reader r = OpenReader(archivePath);
  if (!r) return false;
  archive_entry* e = nullptr;
  int rc;
  while (HeaderRead(rc = archive_read_next_header(r.get(), &e))) {
    if (!CopyEntryHeader(e, w.get())) return false;
    const bool hasData = !archive_entry_size_is_set(e) || archive_entry_size(e) > 0;
    if (hasData && !CopyEntryData(r.get(), w.get())) return false;
  }
  if (rc != ARCHIVE_EOF) return false;
  std::error_code ec;
  const bool ok = fs::is_directory(source, ec) ? WriteFolderEntry(w.get(), source, name)
                                               : WriteFileEntry(w.get(), source, name);
  return ok && archive_write_close(w.get()) == ARCHIVE_OK;
}

enum class DataRead { kRead, kPastEntryBound, kPastTotal, kCut, kNotWritten };

// Hands the current entry's data to put block by block, each with its
// offset, until it would pass entryBytes or what is left of the archive's
// total (totalLeft, which the bytes inflated come off, whatever the
// outcome). The stored size may lie: it only spares the inflating when it is
// already too large; a file is cut to it, so it is counted when larger than
// what inflated.
template <class Put>
DataRead ReadEntryData(archive* r, archive_entry* e, std::size_t entryBytes, std::size_t& totalLeft, Put&& put) {
  uint64_t declared = 0;
  if (archive_entry_size_is_set(e)) {
    if (archive_entry_size(e) < 0) return DataRead::kCut;
    declared = static_cast<uint64_t>(archive_entry_size(e));
    if (declared > entryBytes) return DataRead::kPastEntryBound;
    if (declared > totalLeft) return DataRead::kPastTotal;
  }
  uint64_t inflated = 0;
  const auto outcome = [&](DataRead read) {
    const uint64_t cost = std::max(declared, inflated);
    totalLeft -= static_cast<std::size_t>(std::min<uint64_t>(cost, totalLeft));
    return read;
  };
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  int rc;
  while ((rc = archive_read_data_block(r, &block, &size, &offset)) == ARCHIVE_OK) {
    uint64_t end = 0;
    if (offset < 0 || __builtin_add_overflow(static_cast<uint64_t>(offset), size, &end))
      return outcome(DataRead::kCut);
    if (end > entryBytes) return outcome(DataRead::kPastEntryBound);
    if (end > totalLeft) return outcome(DataRead::kPastTotal);
    inflated = std::max(inflated, end);
    if (!put(static_cast<const char*>(block), size, static_cast<size_t>(offset))) return outcome(DataRead::kNotWritten);
  }
  return outcome(rc == ARCHIVE_EOF ? DataRead::kRead : DataRead::kCut);
}

DataRead WriteFileData(archive* r, archive_entry* e, int fd, std::size_t entryBytes, std::size_t& totalLeft) {
  const DataRead read = ReadEntryData(r, e, entryBytes, totalLeft, [fd](const char* bytes, size_t size, size_t offset) {
    while (size > 0) {
      const ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes += n;
      offset += static_cast<size_t>(n);
      size -= static_cast<size_t>(n);
    }
    return true;
  });
  if (read != DataRead::kRead) return read;
  if (archive_entry_size_is_set(e) && ::ftruncate(fd, archive_entry_size(e)) != 0) return DataRead::kNotWritten;
  return DataRead::kRead;
}

// Writes one entry at `target`, replacing a file (or link) of that name
// once written whole: one that could not be is never left, cut, at the name.
DataRead WriteEntry(archive* r, archive_entry* e, const fs::path& target, std::size_t entryBytes,
                    std::size_t& totalLeft) {
  std::error_code ec;
  if (archive_entry_filetype(e) == AE_IFDIR) {
    fs::create_directories(target, ec);
    return fs::is_directory(target, ec) ? DataRead::kRead : DataRead::kNotWritten;
  }
  fs::create_directories(target.parent_path(), ec);
  mode_t perm = archive_entry_perm(e) & 0777;
  if (perm == 0) perm = 0644;
  plat::FileBeside file(target.string(), perm);
  if (file.error() != 0) return DataRead::kNotWritten;
  const DataRead read = WriteFileData(r, e, file.descriptor(), entryBytes, totalLeft);
  if (read != DataRead::kRead) return read;
  if (archive_entry_mtime_is_set(e)) {
    const timespec times[2] = {{0, UTIME_OMIT}, {archive_entry_mtime(e), archive_entry_mtime_nsec(e)}};
    ::futimens(file.descriptor(), times);
  }
  return file.MoveOver() == 0 ? DataRead::kRead : DataRead::kNotWritten;
}

// Why an entry was not written, for the log of whoever unpacks the archive.
std::string EntryFault(const std::string& name, DataRead read, const Bounds& bounds) {
  const std::string entry = "entry \"" + name + "\"";
  switch (read) {
    case DataRead::kRead: break;
    case DataRead::kPastEntryBound: return entry + " inflates past " + std::to_string(bounds.entryBytes) + " bytes";
    case DataRead::kPastTotal:
      return "the entries inflate past " + std::to_string(bounds.totalBytes) + " bytes together (at " + entry + ")";
    case DataRead::kCut: return entry + " does not read to its end";
    case DataRead::kNotWritten: return entry + " could not be written";
  }
  return {};
}

}  // namespace

std::optional<std::set<std::string>> TopLevelNames(const std::string& archivePath) {
  ScopedUtf8Locale utf8;
  Reader r = OpenReader(archivePath);
  if (!r) return std::nullopt;
  std::set<std::string> names;
  archive_entry* e = nullptr;
  int rc;
  while (HeaderRead(rc = archive_read_next_header(r.get(), &e))) {
    const std::string first = FirstComponent(EntryName(e));
    if (!first.empty()) names.insert(first);
  }
  if (rc != ARCHIVE_EOF) return std::nullopt;
  return names;
}

AddResult AddItem(const std::string& archivePath, const std::string& source) {
  ScopedUtf8Locale utf8;
  const auto names = TopLevelNames(archivePath);
  if (!names) return AddResult::kNotAnArchive;
  fs::path src(source);
  if (!src.has_filename()) src = src.parent_path();
  std::error_code ec;
  if (!fs::exists(src, ec)) return AddResult::kFailed;
  const std::string name = src.filename().string();
  if (name.empty() || name == "." || name == ".." || names->count(name)) return AddResult::kFailed;

  // The new archive is written beside the old one and then takes its place.
  plat::FileBeside file(archivePath, 0600);
  struct stat st {};
  if (::stat(archivePath.c_str(), &st) == 0) file.SetMode(st.st_mode & 07777);
  if (file.error() != 0 || !Rewrite(archivePath, file.descriptor(), src, name)) return AddResult::kFailed;
  return file.MoveOver() == 0 ? AddResult::kAdded : AddResult::kFailed;
}

bool IsSafeEntryName(const std::string& name) {
  if (name.empty() || name.front() == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

Extraction ExtractAll(const std::string& archivePath, const std::string& destDir, const Bounds& bounds) {
  ScopedUtf8Locale utf8;
  Reader r = OpenReader(archivePath);
  if (!r) return {ExtractResult::kNotAnArchive, "not a zip archive"};
  const fs::path dest(destDir);
  std::string fault;
  const auto refuse = [&fault](std::string why) {
    if (fault.empty()) fault = std::move(why);
  };
  std::size_t totalLeft = bounds.totalBytes;
  std::size_t count = 0;
  archive_entry* e = nullptr;
  int rc;
  while (HeaderRead(rc = archive_read_next_header(r.get(), &e))) {
    if (++count > bounds.entries) {
      refuse("the archive holds more than " + std::to_string(bounds.entries) + " entries");
      return {ExtractResult::kIncomplete, fault};
    }
    const std::string name = EntryName(e);
    const auto type = archive_entry_filetype(e);
    // Only plain files and folders whose names stay below the folder are written.
    if (!IsSafeEntryName(name)) {
      refuse("entry \"" + name + "\" lies outside the folder");
      continue;
    }
    if ((type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(e) != nullptr) {
      refuse("entry \"" + name + "\" is neither a file nor a folder");
      continue;
    }
    const DataRead read = WriteEntry(r.get(), e, dest / name, bounds.entryBytes, totalLeft);
    if (read == DataRead::kRead) continue;
    refuse(EntryFault(name, read, bounds));
    if (read == DataRead::kPastTotal) return {ExtractResult::kIncomplete, fault};
  }
  if (rc != ARCHIVE_EOF) refuse("the archive does not read to its end");
  return {fault.empty() ? ExtractResult::kComplete : ExtractResult::kIncomplete, fault};
}

std::optional<std::vector<EntryInfo>> Entries(const std::string& archivePath, const Bounds& bounds) {
  ScopedUtf8Locale utf8;
  Reader r = OpenReader(archivePath);
  if (!r) return std::nullopt;
  std::vector<EntryInfo> entries;
  archive_entry* e = nullptr;
  int rc;
  while (HeaderRead(rc = archive_read_next_header(r.get(), &e))) {
    if (entries.size() == bounds.entries) return std::nullopt;
    std::string name = EntryName(e);
    const bool folder = archive_entry_filetype(e) == AE_IFDIR || (!name.empty() && name.back() == '/');
    if (folder && !name.empty() && name.back() == '/') name.pop_back();
    entries.push_back({std::move(name), folder});
  }
  if (rc != ARCHIVE_EOF) return std::nullopt;
  return entries;
}

std::optional<std::string> ReadFileEntry(const std::string& archivePath, const std::string& name,
                                         const Bounds& bounds) {
  ScopedUtf8Locale utf8;
  Reader r = OpenReader(archivePath);
  if (!r) return std::nullopt;
  archive_entry* e = nullptr;
  for (std::size_t count = 1; count <= bounds.entries && HeaderRead(archive_read_next_header(r.get(), &e)); ++count) {
    if (EntryName(e) != name || archive_entry_filetype(e) == AE_IFDIR) continue;
    std::string bytes;
    std::size_t totalLeft = bounds.totalBytes;
    const DataRead read =
        ReadEntryData(r.get(), e, bounds.entryBytes, totalLeft, [&bytes](const char* block, size_t size, size_t offset) {
          if (bytes.size() < offset + size) bytes.resize(offset + size);
          std::copy(block, block + size, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
          return true;
        });
    if (read != DataRead::kRead) return std::nullopt;
    return bytes;
  }
  return std::nullopt;
}

}  // namespace korm::zip
