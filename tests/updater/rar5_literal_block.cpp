#include "tests/updater/rar5_literal_block.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace updatertest {
namespace {

// The code lengths a RAR 5 block's tables give: 20 for the table's own
// code, then the literal and length, distance, low distance and repeat
// tables.
constexpr size_t kLengthCodes = 20;
constexpr size_t kTableSize = 306 + 64 + 16 + 44;

class BitWriter {
 public:
  // The low `count` bits of `value`, highest first.
  void Put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      if (bits_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
      ++bits_;
    }
  }
  size_t bits() const { return bits_; }
  const tarnex::Bytes& bytes() const { return bytes_; }

 private:
  tarnex::Bytes bytes_;
  size_t bits_ = 0;
};

// Huffman code lengths for symbol counts (0: unused); a lone symbol gets
// one bit.
std::vector<int> CodeLengths(const std::vector<size_t>& counts) {
  std::vector<int> lengths(counts.size());
  std::vector<std::pair<size_t, std::vector<size_t>>> nodes;
  for (size_t s = 0; s < counts.size(); ++s)
    if (counts[s]) nodes.push_back({counts[s], {s}});
  if (nodes.size() == 1) lengths[nodes[0].second[0]] = 1;
  while (nodes.size() > 1) {
    std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    auto last = std::move(nodes.back());
    nodes.pop_back();
    auto& next = nodes.back();
    next.first += last.first;
    next.second.insert(next.second.end(), last.second.begin(), last.second.end());
    for (const size_t s : next.second) ++lengths[s];
  }
  return lengths;
}

// The canonical codes of those lengths: shorter first, then by symbol.
std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
  std::vector<uint32_t> codes(lengths.size());
  uint32_t next = 0;
  for (int length = 1; length <= 15; ++length) {
    for (size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s] == length) codes[s] = next++;
    next <<= 1;
  }
  return codes;
}

struct Token {
  size_t symbol;
  uint32_t extra = 0;
  int extraBits = 0;
};

// A table of code lengths as the length code spells it: a length as
// itself, a run of zeros as 18 (3 to 10) or 19 (11 to 138).
std::vector<Token> TableTokens(const std::array<int, kTableSize>& table) {
  std::vector<Token> tokens;
  for (size_t i = 0; i < table.size();) {
    if (table[i] != 0) {
      tokens.push_back({static_cast<size_t>(table[i])});
      ++i;
      continue;
    }
    size_t run = 0;
    while (i + run < table.size() && table[i + run] == 0) ++run;
    i += run;
    while (run > 0) {
      if (run >= 11) {
        size_t take = std::min<size_t>(run, 138);
        // Never leave one or two zeros, which cost a code each.
        if (run - take == 1 || run - take == 2) take -= 3;
        tokens.push_back({19, static_cast<uint32_t>(take - 11), 7});
        run -= take;
      } else if (run >= 3) {
        tokens.push_back({18, static_cast<uint32_t>(run - 3), 3});
        run = 0;
      } else {
        tokens.push_back({0});
        --run;
      }
    }
  }
  return tokens;
}

}  // namespace

tarnex::Bytes Rar5LiteralBlock(const std::string& bytes) {
  std::vector<size_t> byteCounts(256);
  for (const char c : bytes) ++byteCounts[static_cast<uint8_t>(c)];
  const std::vector<int> literalLengths = CodeLengths(byteCounts);
  std::array<int, kTableSize> table{};
  std::copy(literalLengths.begin(), literalLengths.end(), table.begin());
  const std::vector<Token> tokens = TableTokens(table);
  std::vector<size_t> tokenCounts(kLengthCodes);
  for (const Token& t : tokens) ++tokenCounts[t.symbol];
  const std::vector<int> lengthLengths = CodeLengths(tokenCounts);

  BitWriter w;
  // The length code's own lengths as nibbles; 15 then n stands for n + 2
  // zeros.
  for (size_t s = 0; s < kLengthCodes;) {
    size_t zeros = 0;
    while (s + zeros < kLengthCodes && lengthLengths[s + zeros] == 0 && zeros < 16) ++zeros;
    if (zeros >= 3) {
      w.Put(15, 4);
      w.Put(static_cast<uint32_t>(zeros - 2), 4);
      s += zeros;
    } else {
      w.Put(static_cast<uint32_t>(lengthLengths[s]), 4);
      ++s;
    }
  }
  const std::vector<uint32_t> lengthCodes = CanonicalCodes(lengthLengths);
  for (const Token& t : tokens) {
    w.Put(lengthCodes[t.symbol], lengthLengths[t.symbol]);
    w.Put(t.extra, t.extraBits);
  }
  const std::vector<uint32_t> literalCodes = CanonicalCodes(literalLengths);
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    w.Put(literalCodes[b], literalLengths[b]);
  }

  // The header: flags (tables present, last block, a one-byte size, the
  // bits used of the last byte), its check byte, the size.
  const size_t size = w.bytes().size();
  const auto usedBits = static_cast<uint8_t>(w.bits() - 8 * (size - 1));
  const auto flags = static_cast<uint8_t>(0x80 | 0x40 | (usedBits - 1));
  tarnex::Bytes block = {flags, static_cast<uint8_t>(0x5A ^ flags ^ size), static_cast<uint8_t>(size)};
  block.insert(block.end(), w.bytes().begin(), w.bytes().end());
  return block;
}

}  // namespace updatertest
