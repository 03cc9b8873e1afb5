#pragma once
// The bytes of an archive as the readers see them: either held in memory
// (an archive built in memory, a rewrite) or a private mapping of the
// archive file. A mapping's pages are read only when used and copied only
// where written (data decrypted in place), so memory follows what is read,
// not the size the file declares.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarnex {

class ArchiveBytes {
 public:
  using value_type = uint8_t;
  using iterator = uint8_t*;
  using const_iterator = const uint8_t*;

  ArchiveBytes() = default;
  ArchiveBytes(std::vector<uint8_t> bytes);  // NOLINT: a vector is taken as it is
  template <class It>
  ArchiveBytes(It first, It last) : ArchiveBytes(std::vector<uint8_t>(first, last)) {}
  // The first `size` bytes of the open file `fd`, mapped; false with errno
  // set when the system refuses the mapping.
  bool Map(int fd, size_t size);
  ~ArchiveBytes();
  ArchiveBytes(ArchiveBytes&& other) noexcept;
  ArchiveBytes& operator=(ArchiveBytes&& other) noexcept;
  ArchiveBytes(const ArchiveBytes&) = delete;
  ArchiveBytes& operator=(const ArchiveBytes&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint8_t* begin() { return data_; }
  uint8_t* end() { return data_ + size_; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }
  uint8_t& operator[](size_t i) { return data_[i]; }
  const uint8_t& operator[](size_t i) const { return data_[i]; }
  operator std::span<const uint8_t>() const { return {data_, size_}; }  // NOLINT
  // Keeps the first `size` bytes; never grows.
  void resize(size_t size);

  friend bool operator==(const ArchiveBytes& a, const std::vector<uint8_t>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  void Release();
  std::vector<uint8_t> held_;
  void* mapped_ = nullptr;
  size_t mappedSize_ = 0;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace tarnex
