#pragma once
// A rewritten archive as a list of pieces: new header bytes, and ranges of
// the archive read in (file data, decrypted there in place). The pieces are
// joined only when the rewrite is used, so an archive that needs none is
// never copied, and a rewrite holds the archive's data once.

#include <cstddef>
#include <vector>

#include "updater/archive_bytes.h"
#include "updater/rar_bytes.h"

namespace tarnex {

class RarPieces {
 public:
  void Add(Bytes bytes) {
    if (!bytes.empty()) pieces_.push_back({std::move(bytes), 0, 0});
  }
  void AddInput(size_t at, size_t size) {
    if (size) pieces_.push_back({{}, at, size});
  }
  // The pieces in order, the ranges taken from `input` (which becomes the
  // result where it can).
  ArchiveBytes Join(ArchiveBytes input) const;

 private:
  struct Piece {
    Bytes own;
    size_t at;
    size_t size;
  };
  std::vector<Piece> pieces_;
};

}  // namespace tarnex
