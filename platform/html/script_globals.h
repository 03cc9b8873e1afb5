#pragma once
// Globals of a page's scripts, read from their text without running them.
//
// The SCRIPT elements of the page that have no src and are not VBScript are
// read in page order as one program. What the reader follows:
// - the statements that run when the page loads: those outside every
//   function body, if/else, loop, switch, with and catch;
// - there, `var` declarations (`var a = 1, b;`) and assignments to a name
//   (`a = ...`, `a += ...`) or to an element of an array (`a[0] = ...`);
// - values: string, number, true, false, null and undefined literals, array
//   literals and `new Array(...)` (`new Array(n)` makes n empty places),
//   object literals, names of readable globals and their elements
//   (`a[1]`), parentheses, unary minus on numbers, and `+`, which joins
//   texts when one side is a text and adds numbers otherwise.
// A global keeps the last value so given. It is unreadable (the reader
// never hands out a value the page's script may have changed) when:
// - its last assignment has a value of another kind (a call, another
//   operator, a property, a global that is not readable itself);
// - a statement that runs only on a condition or in a loop assigns it;
// - a statement that runs on load changes it in another way (a.b = 1,
//   a.push(...), a++), until a later assignment gives it a value again;
// - any function body assigns it or changes it, unless the function
//   declares that name itself: such a function may have run by the time
//   the page is read (an onload handler, a call from the page).
// Scripts nested deeper than the reader follows make every global
// unreadable. Internal.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/html/script_value.h"

namespace html::detail {

struct ScriptGlobal {
  bool readable = false;  // false: its value is not known from the page text
  bool changed_by_function = false;  // a function body changes it: never readable
  ScriptValue value;
};

struct ScriptGlobals {
  std::unordered_map<std::string, ScriptGlobal> names;
  // The scripts nest deeper than the reader follows: no global is readable.
  bool unreadable = false;
};

// The readable value of a global; null when it is unknown or unreadable.
const ScriptValue* FindScriptGlobal(const ScriptGlobals& globals, std::string_view name);

// Adds the globals of one script's text (later scripts override).
void ReadScriptGlobals(std::string_view script, ScriptGlobals& globals);

}  // namespace html::detail
