#pragma once
// A structured storage (named streams and sub-storages, each storage with
// its class ID) as an OLE2 compound file holds it, read and written through
// libgsf. Mail clients hand over messages this way.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace korm {

class CompoundStorage {
 public:
  // The storage of a compound-file image; nullptr when the bytes are none.
  static std::shared_ptr<CompoundStorage> FromImage(const std::vector<uint8_t>& image);
  ~CompoundStorage();
  CompoundStorage(const CompoundStorage&) = delete;
  CompoundStorage& operator=(const CompoundStorage&) = delete;

  // The storage copied whole into a new compound file: that file's bytes;
  // nothing when the copy fails.
  std::optional<std::vector<uint8_t>> Image() const;
  // The storage copied whole into the compound file at path (an existing
  // file is replaced); false when it cannot be written.
  bool SaveAs(const std::filesystem::path& path) const;

 private:
  struct Impl;
  explicit CompoundStorage(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace korm
