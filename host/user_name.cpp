#include "host/user_name.h"

#include <algorithm>

#include "host/host_texts.h"
#include "host/options.h"

namespace brivo::host {

void CheckUserName(const std::string& user) {
  // The tables' collation ignores trailing blanks: a name of blanks only is no name.
  if (user.find_first_not_of(' ') == std::string::npos) throw UsageError(HostText("Host_UserNameEmpty"));
  // Characters, not bytes: every byte that does not continue a UTF-8 sequence.
  const auto characters = static_cast<std::size_t>(
      std::count_if(user.begin(), user.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  if (characters > kUserNameLimit)
    throw UsageError(HostText("Host_UserNameTooLong", {std::to_string(characters), std::to_string(kUserNameLimit)}));
}

}  // namespace brivo::host
