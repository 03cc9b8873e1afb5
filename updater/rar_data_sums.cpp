#include "updater/rar_data_sums.h"

#include <array>

#include "updater/rar_bytes.h"
#include "updater/rar_keys.h"

namespace tarnex {

DataSums::DataSums(const RarFileFacts* file) : file_(file), crc_(0) {
  if (file_ && file_->hasBlake2) {
    blake2_ = std::make_unique<blake2sp_state>();
    blake2sp_init(blake2_.get(), BLAKE2S_OUTBYTES);
  }
}

void DataSums::Add(const uint8_t* data, size_t size) {
  crc_ = static_cast<uint32_t>(crc32(crc_, data, static_cast<uInt>(size)));
  if (blake2_) blake2sp_update(blake2_.get(), data, size);
}

bool DataSums::Match() const {
  if (!file_) return true;
  if (!CrcMatches(*file_, crc_)) return false;
  if (!blake2_) return true;
  // Final changes the state, so a copy is finished.
  blake2sp_state done = *blake2_;
  std::array<uint8_t, 32> digest{};
  if (blake2sp_final(&done, digest.data(), digest.size()) != 0) return false;
  return (file_->keyedBlake2 ? Rar5KeyedBlake2(digest, file_->hashKey) : digest) == file_->storedBlake2;
}

}  // namespace tarnex
