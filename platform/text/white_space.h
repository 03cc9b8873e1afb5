#pragma once
// White space of any script: what a pasted line carries around its text.

#include <string_view>

#include <utf8proc.h>

namespace text {

// A blank of any script (U+0020, U+00A0, U+3000 ...), a line or paragraph
// separator, or one of the controls that are white space (tab, line breaks,
// NEL).
bool IsWhiteSpace(utf8proc_int32_t c);

// utf8 without the white space at either end; text that is not UTF-8 loses
// only the ASCII white space there.
std::string_view TrimWhiteSpace(std::string_view utf8);

}  // namespace text
