#include "updater/rar_pieces.h"

#include <cstring>
#include <utility>

namespace tarnex {

ArchiveBytes RarPieces::Join(ArchiveBytes input) const {
  // A rewrite only drops bytes (records, padding, IVs, salts), so each
  // range lies at or after where it goes: the pieces are then joined inside
  // the input itself. Where that does not hold, they go to a new buffer.
  size_t cursor = 0;
  bool inPlace = true;
  for (const Piece& p : pieces_) {
    if (p.own.empty() && cursor > p.at) inPlace = false;
    cursor += p.own.size() + p.size;
  }
  if (!inPlace) {
    Bytes out;
    out.reserve(cursor);
    for (const Piece& p : pieces_) {
      out.insert(out.end(), p.own.begin(), p.own.end());
      const uint8_t* from = input.data() + p.at;
      out.insert(out.end(), from, from + p.size);
    }
    return ArchiveBytes(std::move(out));
  }
  const size_t total = cursor;
  cursor = 0;
  for (const Piece& p : pieces_) {
    if (!p.own.empty()) std::memcpy(input.data() + cursor, p.own.data(), p.own.size());
    cursor += p.own.size();
    if (p.size) std::memmove(input.data() + cursor, input.data() + p.at, p.size);
    cursor += p.size;
  }
  input.resize(total);
  return input;
}

}  // namespace tarnex
