#include "host/options.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "host/host_texts.h"
#include "host/user_language.h"
#include "host/user_name.h"

namespace brivo::host {

bool IsOptionWord(const std::string& arg) { return arg.starts_with("--"); }

std::optional<std::string> ValueAfter(const std::vector<std::string>& args, std::size_t i) {
  if (i + 1 >= args.size() || IsOptionWord(args[i + 1])) return std::nullopt;
  return args[i + 1];
}

Options::Options(const std::vector<std::string>& args, OptionSpec spec) {
  spec.valued.insert("base");
  spec.valued.insert("lang");
  spec.flags.insert("help");
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h") {
      flags_.insert("help");
      continue;
    }
    if (!arg.starts_with("--") || arg == "--") {
      if (!spec.positional) throw UsageError(HostText("Host_UnexpectedArgument", {arg}));
      positional_.push_back(arg);
      continue;
    }
    std::string name = arg.substr(2);
    std::optional<std::string> inlineValue;
    if (const auto eq = name.find('='); eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
    }
    // A second value would silently replace the first: the user meant one.
    if (name != "help" && Has(name)) throw UsageError(HostText("Host_OptionRepeated", {name}));
    if (spec.flags.contains(name)) {
      if (inlineValue) throw UsageError(HostText("Host_OptionTakesNoValue", {name}));
      flags_.insert(name);
    } else if (spec.valued.contains(name)) {
      if (!inlineValue) {
        inlineValue = ValueAfter(args, i);
        if (!inlineValue) throw UsageError(HostText("Host_OptionNeedsValue", {name}));
        ++i;
      }
      values_[name] = *inlineValue;
    } else {
      throw UsageError(HostText("Host_UnknownOption", {name}));
    }
  }
  // An empty --lang would leave the run to the locale without a word.
  if (const auto lang = Value("lang"); lang && lang->empty()) {
    std::string codes;
    for (const std::string& code : AvailableLanguages("")) codes += (codes.empty() ? "" : ", ") + code;
    throw UsageError(HostText("Host_LanguageEmpty", {codes}));
  }
  // Every command that works as a user checks the name here, before it
  // reads or writes anything.
  if (const auto user = Value("user")) CheckUserName(*user);
}

bool Options::Has(const std::string& name) const { return flags_.contains(name) || values_.contains(name); }

std::optional<std::string> Options::Value(const std::string& name) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

namespace {

thread_local bool checkOnly = false;

}  // namespace

void CheckCommandLineOnly(bool on) { checkOnly = on; }
bool OnlyChecking() { return checkOnly; }

void StopIfOnlyChecking(bool readsBase) {
  if (checkOnly) throw CommandLineChecked{readsBase};
}

std::string Options::BaseDirectory() const {
  if (!checkOnly) return BaseDirectoryOf(Value("base"));
  if (Help()) throw CommandLineChecked{false};
  // A base that cannot be named is a mistake of the command line too, and
  // so is a language no file serves (the first use would make a base for it).
  CheckWantedLanguageServed(BaseDirectoryOf(Value("base")));
  StopIfOnlyChecking(true);
  return {};
}

std::string BaseDirectoryOf(const std::optional<std::string>& given) {
  if (const auto& base = given) {
    if (base->empty()) throw UsageError(HostText("Host_BaseNeedsDirectory"));
    return std::filesystem::absolute(*base).string();
  }
  if (const char* env = std::getenv("BRIVO_BASE"); env && *env) return std::filesystem::absolute(env).string();
  // The user's data folder, as the XDG rules name it (a relative
  // XDG_DATA_HOME is to be ignored).
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    return (std::filesystem::path(xdg) / "brivo").string();
  }
  if (const char* home = std::getenv("HOME"); home && *home == '/') {
    return (std::filesystem::path(home) / ".local" / "share" / "brivo").string();
  }
  throw UsageError(HostText("Host_NoBaseNoHome"));
}

int ParseNumber(const std::string& what, const std::string& text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range && end == text.data() + text.size()) {
    throw UsageError(
        HostText("Host_NumberOutOfRange", {what, text, std::to_string(std::numeric_limits<int>::max())}));
  }
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
    throw UsageError(HostText("Host_NumberNotWhole", {what, text}));
  }
  return value;
}

int ParseInt(const std::string& option, const std::string& text) { return ParseNumber(HostText("Host_OptionNamed", {option}), text); }

}  // namespace brivo::host
