#pragma once
// The option parsing every brivo command shares: "--name value",
// "--name=value" and bare "--flag", plus positional arguments.

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace brivo::host {

// A mistake in the command line; the message says what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OptionSpec {
  std::set<std::string> valued;  // take a value: "--base DIR"
  std::set<std::string> flags;   // stand alone: "--all"
  bool positional = false;       // whether bare arguments are allowed
};

// "--help", "--user": a word of the command line that names an option,
// never an option's value ("--base --help" gives --base none).
bool IsOptionWord(const std::string& arg);

// The value of the option at args[i] when it is given as the next word:
// nullopt when there is none or that word is an option's.
std::optional<std::string> ValueAfter(const std::vector<std::string>& args, std::size_t i);

class Options {
 public:
  // "--base" and "--lang" are known to every command; "--help" too. UsageError on an
  // unknown option, a missing value or an unexpected argument.
  Options(const std::vector<std::string>& args, OptionSpec spec);

  bool Help() const { return Has("help"); }
  bool Has(const std::string& name) const;
  std::optional<std::string> Value(const std::string& name) const;
  const std::vector<std::string>& Positional() const { return positional_; }

  // --base, else the environment BRIVO_BASE, else $XDG_DATA_HOME/brivo,
  // else ~/.local/share/brivo. See CheckCommandLineOnly.
  std::string BaseDirectory() const;

 private:
  std::map<std::string, std::string> values_;
  std::set<std::string> flags_;
  std::vector<std::string> positional_;
};

// While set on this thread, a command line is only checked: the first
// BaseDirectory of a command raises CommandLineChecked instead of giving
// the base directory, so nothing of it is read or made.
struct CommandLineChecked {
  bool readsBase;  // false for help, and for init, which makes its base
};
void CheckCommandLineOnly(bool on);
bool OnlyChecking();
// Raises CommandLineChecked{readsBase} while only checking: for a command
// that names its directory otherwise.
void StopIfOnlyChecking(bool readsBase);

// The base directory of a --base value (none: not given), as
// Options::BaseDirectory finds it.
std::string BaseDirectoryOf(const std::optional<std::string>& given);

// An integer; UsageError naming what it is ("the site number") when the
// text is none or out of range.
int ParseNumber(const std::string& what, const std::string& text);
// An integer option value: ParseNumber for "option --NAME".
int ParseInt(const std::string& option, const std::string& text);

}  // namespace brivo::host
