#pragma once
// The numbers case add stores: what a patent number may hold, the form a
// site's adapter knows for its application numbers, and the text stored
// after the site's rules.

#include <cstdint>
#include <string>

#include "host/data_session.h"

namespace brivo::host {

// The text of an option (--app, ...): as typed, trimmed, which a refusal
// quotes, and folded, which is checked, stored and compared.
struct TypedNumber {
  std::string typed;
  std::string folded;
};

// The text of option as typed; UsageError when it is not UTF-8 or holds a
// control character.
TypedNumber ReadTypedNumber(const std::string& option, const std::string& text);

// UsageError when number.folded cannot be a patent number: longer than
// column's length in the case table (the schemas' length without a
// session, so that a command line is judged before any base is read), no
// digit, or a character no patent number has.
void CheckNumberText(DataSession* session, const std::string& option, const std::string& column,
                     const TypedNumber& number);

// UsageError naming the number as typed and the form expected when it is
// not exactly one number of the kind the site reads for type
// (IPNOTypeEnum), naming both documents where two share it, or when the
// adapter of site knows the form of its application numbers and stored
// (the number as StoredNumber made it) is not of it.
void CheckSiteNumberForm(int32_t site, const std::string& option, int32_t type, const TypedNumber& number,
                         const std::string& stored);

// The number as stored for site: a blank after a leading "CN" dropped, a
// number its office's grammar reads as the site takes it, an application
// number in the one form its site's adapter writes it (the check digit
// after a dot), the site's rules (CheckIPNO) applied, then trimmed again.
std::string StoredNumber(const std::string& text, int32_t site, int32_t type);

}  // namespace brivo::host
