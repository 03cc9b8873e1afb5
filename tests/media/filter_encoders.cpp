#include "tests/media/filter_encoders.h"

#include <cstdint>
#include <map>

namespace pdfbytes {

namespace {

constexpr unsigned kClear = 256;
constexpr unsigned kEnd = 257;

class CodeWriter {
 public:
  explicit CodeWriter(bool earlyChange) : early_(earlyChange ? 1 : 0) {}
  // Writes a code at the width a reader reads it: a bit wider once the
  // reader's table reaches 511, 1023 or 2047 entries (one sooner when early).
  void Put(unsigned code) {
    if (code == kClear) {
      Bits(code);
      width_ = 9;
      sent_ = 0;
      return;
    }
    // The reader adds an entry for every code after the first since a clear.
    if (sent_ >= 2) {
      const unsigned added = 258 + sent_ - 2;
      if (added + early_ == 511 || added + early_ == 1023 || added + early_ == 2047) ++width_;
    }
    Bits(code);
    ++sent_;
  }
  std::string Finish() {
    if (held_ > 0) out_ += static_cast<char>((bits_ << (8 - held_)) & 0xff);
    return out_;
  }

 private:
  void Bits(unsigned code) {
    bits_ = (bits_ << width_) | code;
    held_ += width_;
    while (held_ >= 8) {
      held_ -= 8;
      out_ += static_cast<char>((bits_ >> held_) & 0xff);
    }
    bits_ &= (1u << held_) - 1;
  }

  unsigned early_;
  unsigned width_ = 9;
  unsigned sent_ = 0;
  uint32_t bits_ = 0;
  unsigned held_ = 0;
  std::string out_;
};

}  // namespace

std::string LzwEncoded(const std::string& data, bool earlyChange) {
  CodeWriter out(earlyChange);
  std::map<std::string, unsigned> table;
  unsigned next = 258;
  out.Put(kClear);
  std::string current;
  auto codeOf = [&](const std::string& s) {
    return s.size() == 1 ? static_cast<unsigned>(static_cast<unsigned char>(s[0])) : table.at(s);
  };
  for (const char c : data) {
    const std::string longer = current + c;
    if (current.empty() || table.contains(longer)) {
      current = longer;
      continue;
    }
    out.Put(codeOf(current));
    table.emplace(longer, next++);
    current = std::string(1, c);
    if (next == 4000) {
      out.Put(codeOf(current));
      current.clear();
      out.Put(kClear);
      table.clear();
      next = 258;
    }
  }
  if (!current.empty()) out.Put(codeOf(current));
  out.Put(kEnd);
  return out.Finish();
}

std::string RunLengthEncoded(const std::string& data) {
  std::string out;
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t run = 1;
    while (i + run < data.size() && run < 128 && data[i + run] == data[i]) ++run;
    if (run > 1) {
      out += static_cast<char>(257 - run);
      out += data[i];
      i += run;
      continue;
    }
    std::size_t literal = 1;
    while (i + literal < data.size() && literal < 128 &&
           !(i + literal + 1 < data.size() && data[i + literal] == data[i + literal + 1])) {
      ++literal;
    }
    out += static_cast<char>(literal - 1);
    out += data.substr(i, literal);
    i += literal;
  }
  return out + static_cast<char>(128);
}

std::string HexEncoded(const std::string& data) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    out += digits[byte >> 4];
    out += digits[byte & 0xf];
    if ((i + 1) % 39 == 0) out += '\n';
  }
  return out + ">";
}

std::string Ascii85Encoded(const std::string& data) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    const std::size_t n = std::min<std::size_t>(4, data.size() - i);
    uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      group = (group << 8) | (j < n ? static_cast<unsigned char>(data[i + j]) : 0u);
    }
    if (n == 4 && group == 0) {
      out += 'z';
      continue;
    }
    char digits[5];
    for (int j = 4; j >= 0; --j) {
      digits[j] = static_cast<char>('!' + group % 85);
      group /= 85;
    }
    out.append(digits, n + 1);
  }
  return out + "~>";
}

}  // namespace pdfbytes
