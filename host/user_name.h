#pragma once
// The user a command works as. Its name is stamped into the case tables'
// CreatedBy and ModifiedBy columns (38 characters on a server database, the
// length of the braced user IDs they were made for), so a name that would
// not fit, or an empty one that no list of own cases ever finds, is refused
// before a command reads or writes anything.

#include <cstddef>
#include <string>

namespace brivo::host {

inline constexpr std::size_t kUserNameLimit = 38;

// UsageError when user is not UTF-8 or holds a control character (the rule
// of typed numbers), is empty as the tables compare it (only blanks or
// characters of no weight), or is longer than the limit, counted in
// characters as the columns count them.
void CheckUserName(const std::string& user);

}  // namespace brivo::host
