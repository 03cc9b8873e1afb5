#pragma once
// The forms a publication's number is cited in, which no office prints on
// its own documents: a search report's "EP-A-1 234 567" (the kind code
// between hyphens before the number), Espacenet's "EP1234567 (B1)" (the
// kind code in brackets after it) and a court paper's "U.S. Pat. No.
// 7,654,321" or "U.S. Patent No. 7,654,321".

#include <string>
#include <string_view>
#include <vector>

namespace brivo::numbers {

// The office's own forms of the cited number in upper-case folded text, for
// its grammar to read, the likeliest first: a search report's "A" or "B"
// stands for any publication or grant, so the number is offered without it
// too. Empty when text is cited in none of these forms.
std::vector<std::string> OfficeFormsOfCitation(std::string_view text);

}  // namespace brivo::numbers
