#pragma once
// Small text rules shared by the number and address rules.

#include <optional>
#include <string>
#include <string_view>

namespace brivo {

// The text begins with "CN" in any letter case.
bool StartsWithCN(std::string_view text);
bool StartsWithDigit(std::string_view text);
// Drops a leading "CN" in any letter case.
void RemoveLeadingCN(std::string& text);
// Puts "CN" in front of a number that begins with a digit.
void AddCNBeforeDigit(std::string& text);
// "200410012345.6" -> "200410012345": drops a check digit after a point.
void StripCheckDigit(std::string& text);
// The 8 (1985 to 2003) or 12 digits (2003 on) of a Chinese application
// number as users write it: "CN" in any letter case or left out, the year,
// the type digit (1, 2, 3, 8 or 9) and the serial, then the check digit (a
// digit or X) after a dot, without one, or left out. nullopt for any other
// text, such as a nine-digit publication number ("CN101234567").
std::optional<std::string> ChineseApplicationDigits(std::string_view number);
// Replaces every occurrence of find, left to right, as the runtime's Replace.
void ReplaceAllText(std::string& text, std::string_view find, std::string_view with);

}  // namespace brivo
