#pragma once
// The numbers case add stores: what a patent number may hold, the form a
// site's adapter knows for its application numbers, and the text stored
// after the site's rules.

#include <cstdint>
#include <string>

#include "host/data_session.h"

namespace brivo::host {

// The text of option (--app, ...) as typed, trimmed; UsageError when it is
// not UTF-8 or holds a control character.
std::string TypedNumber(const std::string& option, const std::string& text);

// UsageError when text (trimmed) cannot be a patent number: no digit, a
// character no patent number has, or longer than column's length in the
// case table.
void CheckNumberText(DataSession& session, const std::string& option, const std::string& column,
                     const std::string& text);

// UsageError naming given and the form expected when given is not exactly
// one number of the kind the site reads for type (IPNOTypeEnum), or when
// the adapter of site knows the form of its application numbers and stored
// (given as StoredNumber made it) is not of it.
void CheckSiteNumberForm(int32_t site, const std::string& option, int32_t type, const std::string& given,
                         const std::string& stored);

// The number as stored for site: a blank after a leading "CN" dropped, a
// number its office's grammar reads as the site takes it, an application
// number in the one form its site's adapter writes it (the check digit
// after a dot), the site's rules (CheckIPNO) applied, then trimmed again.
std::string StoredNumber(const std::string& text, int32_t site, int32_t type);

}  // namespace brivo::host
