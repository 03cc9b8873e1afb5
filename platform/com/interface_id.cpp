#include "platform/com/interface_id.h"

#include "platform/com/error.h"

namespace com {

namespace {

// Where the dashes stand inside the braces.
constexpr bool IsDashAt(std::size_t i) { return i == 9 || i == 14 || i == 19 || i == 24; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

InterfaceId InterfaceId::FromString(std::string_view text) {
  const auto bad = [&] { Raise(kErrInvalidArgument, "InterfaceId", "Not an interface identifier: '" + std::string(text) + "'"); };
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') bad();
  InterfaceId id;
  std::size_t out = 0;
  int high = -1;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (IsDashAt(i)) {
      if (text[i] != '-') bad();
      continue;
    }
    const int v = HexValue(text[i]);
    if (v < 0) bad();
    if (high < 0) {
      high = v;
    } else {
      id.bytes[out++] = static_cast<uint8_t>(high << 4 | v);
      high = -1;
    }
  }
  return id;
}

std::string InterfaceId::ToString() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s = "{";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += kDigits[bytes[i] >> 4];
    s += kDigits[bytes[i] & 0xF];
  }
  return s + "}";
}

}  // namespace com
