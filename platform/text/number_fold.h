#pragma once
// Patent numbers are typed and pasted from web pages and PDFs, which carry
// full-width letters and digits, no-break and ideographic spaces and
// invisible format characters. One fold gives every spelling of a number
// the one text that is checked, stored and compared.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// NFKC (full-width "ＥＰ１２" is "EP12", U+00A0 and U+3000 are blanks), then
// format characters dropped (U+200B, U+FEFF, U+200E ...), each run of white
// space one ASCII blank, none at either end, a dash (U+2010-U+2014, U+2212)
// a hyphen; then the separators inside a number's own groups of three
// digits go ("7,654,321", "7.654.321", "EP 1 234 567"), and no others, so
// that two numbers are never made one. Text that is not UTF-8 is
// returned as it is, for the caller's own refusal.
std::string FoldNumber(std::string_view utf8);

// FoldNumber in its two steps: the characters folded, the separators
// inside a number's groups of three digits kept ("US 10,123,456", which
// tells a grant's number as it was written); then those separators gone.
std::string FoldCharacters(std::string_view utf8);
std::string WithoutDigitGroups(std::string_view folded);

// The first character of utf8 that no patent number holds: anything but a
// letter or mark of any script, a digit or one of the ASCII punctuation
// characters `punctuation`. Empty when there is none.
std::optional<std::string> FirstNonNumberCharacter(std::string_view utf8, std::string_view punctuation);

// Characters (code points) in utf8: what a user counts.
std::size_t CharacterCount(std::string_view utf8);

}  // namespace text
