#pragma once
// The forms a publication's number is cited in, which no office prints on
// its own documents: a search report's "EP-A-1 234 567" (the kind code
// between hyphens before the number), Espacenet's "EP1234567 (B1)" (the
// kind code in brackets after it), and the words court papers and briefs
// write a US number after, which name its kind: "U.S. Patent No.
// 7,654,321", "U.S. Pub. No. 2010/0123456", "U.S. Ser. No. 10/123,456".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivo::numbers {

// The office's own forms of the cited number in upper-case folded text, for
// its grammar to read, the likeliest first: a search report's "A" or "B"
// stands for any publication or grant, so the number is offered without it
// too. Empty when text is cited in none of these forms.
std::vector<std::string> OfficeFormsOfCitation(std::string_view text);

// What the words before a US number name it: a grant ("U.S. Patent No.",
// "U.S. Pat.", "USP"), a publication ("U.S. Pub. No.") or an application
// ("U.S. Ser. No.").
enum class CitedKind { kGrant, kPublication, kApplication };

struct CitedUsNumber {
  CitedKind kind;
  std::string_view number;  // the text after the words
};

// The words of upper-case text and the number after them; nullopt where
// text does not begin with such words or nothing follows them.
std::optional<CitedUsNumber> CitedUsWords(std::string_view text);

// The office's form ("US7654321") of the number after the words, when it
// is one number of the kind they name by that kind's grammar.
std::optional<std::string> UsFormOfCitation(const CitedUsNumber& cited);

}  // namespace brivo::numbers
