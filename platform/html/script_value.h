#pragma once
// A global value of a page's script, read from the page text: scripts are
// never run, so only values that the page's own statements give it can be
// read (script_globals.h).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace html {

class ScriptValue {
 public:
  enum class Kind { kUndefined, kNull, kBoolean, kNumber, kString, kArray, kObject };

  ScriptValue() = default;
  ScriptValue(Kind kind, std::string text, std::vector<ScriptValue> items = {})
      : kind_(kind), text_(std::move(text)), items_(std::move(items)) {}

  Kind GetKind() const noexcept { return kind_; }

  // The value as text, as the automation layer hands a script value to a
  // caller: a string as it reads (escapes resolved), a number in its short
  // decimal form ("12", "0.5"), a Boolean as "True" or "False", undefined and
  // null as empty text, an array or object as its literal as written (an
  // array that the script changed after its literal: its elements joined by
  // ",", as the script writes it).
  const std::string& Text() const noexcept { return text_; }

  // Number of elements of an array; 0 for other values.
  int32_t Length() const noexcept { return static_cast<int32_t>(items_.size()); }
  // Element `index` of an array (its property "0", "1", ...); undefined
  // beyond the end. Raises 438 for a value that is not an array.
  ScriptValue Item(int32_t index) const;

 private:
  Kind kind_ = Kind::kUndefined;
  std::string text_;
  std::vector<ScriptValue> items_;
};

}  // namespace html
