#include "updater/archive_reader.h"

#include <archive_entry.h>
#include <locale.h>
#include <sys/stat.h>

namespace tarnex {
namespace {

// RAR 4 keeps names as UTF-16; libarchive turns them into the thread's
// locale, so the reader works in a UTF-8 locale whatever the process uses.
class ThreadLocale {
 public:
  explicit ThreadLocale(locale_t loc) : previous_(loc ? ::uselocale(loc) : nullptr) {}
  ~ThreadLocale() {
    if (previous_) ::uselocale(previous_);
  }
  ThreadLocale(const ThreadLocale&) = delete;
  ThreadLocale& operator=(const ThreadLocale&) = delete;

 private:
  locale_t previous_;
};

std::string ErrorText(struct archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "unknown error";
}

}  // namespace

ArchiveReader::ArchiveReader(struct archive* a, locale_t utf8) : a_(a), utf8_(utf8) {}

ArchiveReader::~ArchiveReader() {
  {
    const ThreadLocale scope(utf8_);
    archive_read_free(a_);
  }
  if (utf8_) ::freelocale(utf8_);
}

std::unique_ptr<ArchiveReader> ArchiveReader::Open(std::span<const uint8_t> bytes, std::string& error) {
  struct archive* a = archive_read_new();
  if (!a) {
    error = "out of memory";
    return nullptr;
  }
  std::unique_ptr<ArchiveReader> reader(
      new ArchiveReader(a, ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))));
  const ThreadLocale scope(reader->utf8_);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  if (archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK) {
    error = ErrorText(a);
    return nullptr;
  }
  return reader;
}

ArchiveReader::Next ArchiveReader::NextEntry(ArchiveEntry& entry) {
  const ThreadLocale scope(utf8_);
  struct archive_entry* e = nullptr;
  const int rc = archive_read_next_header(a_, &e);
  if (rc == ARCHIVE_EOF) return Next::kEnd;
  if (rc < ARCHIVE_WARN) {
    lastError_ = ErrorText(a_);
    return Next::kBroken;
  }
  const char* name = archive_entry_pathname_utf8(e);
  if (!name) name = archive_entry_pathname(e);
  entry.name = name ? name : "";
  entry.size = archive_entry_size_is_set(e) ? static_cast<uint64_t>(archive_entry_size(e)) : 0;
  entry.directory = archive_entry_filetype(e) == AE_IFDIR;
  entry.link = archive_entry_filetype(e) == AE_IFLNK || archive_entry_hardlink(e) != nullptr;
  entry.permissions = static_cast<uint32_t>(archive_entry_perm(e));
  return Next::kEntry;
}

bool ArchiveReader::ReadData(const std::function<bool(const uint8_t*, size_t)>& sink, std::string& error) {
  const ThreadLocale scope(utf8_);
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    const int rc = archive_read_data_block(a_, &block, &size, &offset);
    if (rc == ARCHIVE_EOF) return true;
    if (rc < ARCHIVE_WARN) {
      error = ErrorText(a_);
      return false;
    }
    if (size > 0 && !sink(static_cast<const uint8_t*>(block), size)) return true;
  }
}

bool ArchiveReader::SkipData() {
  const ThreadLocale scope(utf8_);
  return archive_read_data_skip(a_) >= ARCHIVE_WARN;
}

}  // namespace tarnex
