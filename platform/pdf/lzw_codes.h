#pragma once
// The codes of LZW data as a PDF's LZWDecode reads them: most significant
// bit first, 9 bits wide after a clear code (256) and a bit wider as the
// table reaches 511, 1023 and 2047 entries (a code sooner under
// /EarlyChange 1), up to the end code (257). Only the codes are followed,
// the table's strings are never made; a code the table does not hold is
// left to the decoder to refuse.

#include <cstddef>
#include <cstdint>

namespace pdf::detail {

class LzwCodes {
 public:
  explicit LzwCodes(bool earlyChange = true) : early_(earlyChange ? 1 : 0) {}
  // Reads codes from len more bytes; how many of them hold codes up to the
  // end code, that byte included (all of them before it).
  std::size_t Read(unsigned char const* data, std::size_t len);
  // The end code was read.
  bool Ended() const { return ended_; }

 private:
  void Take(unsigned code);

  unsigned early_;
  unsigned width_ = 9;
  uint32_t bits_ = 0;  // what is held of the next code, its first bit highest
  unsigned held_ = 0;  // bits held
  unsigned entries_ = 0;  // the table's entries after the end code
  bool cleared_ = true;   // the code before was a clear code (or none)
  bool ended_ = false;
};

}  // namespace pdf::detail
