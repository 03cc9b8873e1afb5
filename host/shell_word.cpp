/*
 * Turns one argument into a word for a shown command line, quoting it unless plain.
 */
#include "host/shell_word.h"

namespace brivo::host {

std::string ShellWord(const std::string& arg) {
  const bool plain = !arg.empty() && arg.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                           "0123456789-_./=:@%+,{}") == std::string::npos;
  if (plain) return arg;
  std::string quoted = "'";
  // A single quote closes the quoting, stands escaped, then reopens it: it's becomes 'it'\''s'.
  for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace brivo::host
