#include "updater/archive_bytes.h"

#include <sys/mman.h>

#include <stdexcept>
#include <utility>

namespace tarnex {

ArchiveBytes::ArchiveBytes(std::vector<uint8_t> bytes)
    : held_(std::move(bytes)), data_(held_.data()), size_(held_.size()) {}

bool ArchiveBytes::Map(int fd, size_t size) {
  Release();
  if (size == 0) return true;
  // Private: what is decrypted in place never reaches the file. Without a
  // reserve: only the pages written take memory of their own.
  void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_NORESERVE, fd, 0);
  if (at == MAP_FAILED) return false;
  mapped_ = at;
  mappedSize_ = size;
  data_ = static_cast<uint8_t*>(at);
  size_ = size;
  return true;
}

ArchiveBytes::~ArchiveBytes() { Release(); }

ArchiveBytes::ArchiveBytes(ArchiveBytes&& other) noexcept { *this = std::move(other); }

ArchiveBytes& ArchiveBytes::operator=(ArchiveBytes&& other) noexcept {
  if (this == &other) return *this;
  Release();
  // A vector's move keeps its buffer, so the view stays valid.
  held_ = std::move(other.held_);
  mapped_ = std::exchange(other.mapped_, nullptr);
  mappedSize_ = std::exchange(other.mappedSize_, 0);
  data_ = std::exchange(other.data_, nullptr);
  size_ = std::exchange(other.size_, 0);
  other.held_.clear();
  return *this;
}

void ArchiveBytes::resize(size_t size) {
  if (size > size_) throw std::length_error("ArchiveBytes::resize grows");
  size_ = size;
}

void ArchiveBytes::Release() {
  if (mapped_) ::munmap(mapped_, mappedSize_);
  mapped_ = nullptr;
  mappedSize_ = 0;
  held_.clear();
  held_.shrink_to_fit();
  data_ = nullptr;
  size_ = 0;
}

}  // namespace tarnex
