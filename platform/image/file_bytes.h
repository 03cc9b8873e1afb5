#pragma once
// Whole-file reads and all-or-nothing writes for the picture and PDF files.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace img {

// The bytes of a file. Raises 53 (file not found), 70 (permission denied)
// or kErrImageData for other read failures; source names the caller.
std::vector<uint8_t> ReadFileBytes(const std::string& path, const std::string& source);
// The bytes of the file open at fd from where it stands to its end, raising
// as ReadFileBytes does; path names it in the reason.
std::vector<uint8_t> ReadOpenFileBytes(int fd, const std::string& path, const std::string& source);

// A file written under a temporary name in the target's folder and renamed
// over the target on Commit, so a failed write never leaves a partial file
// at the target path. The temporary file goes when the object does unless
// it was committed.
class AtomicFile {
 public:
  // Creates the temporary file; raises kErrImageWrite when it cannot.
  AtomicFile(std::string target, std::string source);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const std::string& TempPath() const { return temp_; }
  // Renames the temporary file over the target; raises kErrImageWrite.
  void Commit();

 private:
  std::string target_;
  std::string temp_;
  std::string source_;
  bool committed_ = false;
};

// Writes bytes to path through an AtomicFile.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, const std::string& source);

}  // namespace img
