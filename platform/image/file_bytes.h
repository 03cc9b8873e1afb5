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

// Keeps bytes at path through a plat::FileBeside: a failed write leaves
// nothing at path (an earlier file there stays). Raises kErrImageWrite.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, const std::string& source);

}  // namespace img
