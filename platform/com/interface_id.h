#pragma once
// The 16-byte identifier of an interface, read from and written as its
// registry text form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace com {

struct InterfaceId {
  std::array<uint8_t, 16> bytes{};

  // Raises 5 (invalid argument) for a text that is no identifier.
  static InterfaceId FromString(std::string_view text);
  // Upper-case hex digits in braces.
  std::string ToString() const;

  bool operator==(const InterfaceId&) const = default;
};

}  // namespace com
