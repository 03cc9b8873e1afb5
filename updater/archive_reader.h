#pragma once
// RAR 4 and RAR 5 archives read from memory through libarchive, entry by
// entry, with the data delivered block by block.

#include <archive.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tarnex {

struct ArchiveEntry {
  std::string name;  // UTF-8, '/' between parts
  uint64_t size = 0;
  bool directory = false;
  bool link = false;  // symbolic or hard link
  uint32_t permissions = 0;
};

class ArchiveReader {
 public:
  enum class Next { kEntry, kEnd, kBroken };

  // The bytes must outlive the reader. Null with the library's text in
  // `error` when they do not open as a RAR archive.
  static std::unique_ptr<ArchiveReader> Open(std::span<const uint8_t> bytes, std::string& error);
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  Next NextEntry(ArchiveEntry& entry);
  // Hands each unpacked block to `sink` (which may stop the read by
  // returning false); false with the library's text when unpacking failed.
  bool ReadData(const std::function<bool(const uint8_t*, size_t)>& sink, std::string& error);
  bool SkipData();
  const std::string& LastError() const { return lastError_; }

 private:
  ArchiveReader(struct archive* a, locale_t utf8);
  struct archive* a_;
  locale_t utf8_;
  std::string lastError_;
};

}  // namespace tarnex
