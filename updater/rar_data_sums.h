#pragma once
// The checksums of a file's unpacked data, taken as it is delivered and
// compared with what its header stores: the CRC-32 and, where the archive
// keeps one, the BLAKE2sp hash of RAR 5.

#include <blake2.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "updater/rar_prepare.h"

namespace tarnex {

class DataSums {
 public:
  // `file` may be null: then only the CRC is taken and nothing is compared.
  explicit DataSums(const RarFileFacts* file);

  void Add(const uint8_t* data, size_t size);
  uint32_t Crc() const { return crc_; }
  // Whether every checksum the header stores matches (true without any).
  bool Match() const;

 private:
  const RarFileFacts* file_;
  uint32_t crc_;
  std::unique_ptr<blake2sp_state> blake2_;
};

}  // namespace tarnex
