#pragma once
// StdFont: the standard font object the host's controls take, with its
// properties reachable by name as well.

#include <cstdint>
#include <string>

#include "platform/com/object.h"

namespace korm {

class StdFont : public com::Object {
 public:
  std::string TypeName() const override { return "StdFont"; }

  std::string Name;
  double Size = 0;  // points
  int16_t Charset = 0;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Strikethrough = false;

  com::Variant GetProperty(std::string_view name) override;
  void SetProperty(std::string_view name, const com::Variant& value) override;
};

}  // namespace korm
