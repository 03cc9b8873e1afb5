#pragma once
// The host's own words (labels, states, messages) in the one language of the
// run. They are looked up by id in the base directory's language file of
// that language, through the context object as the engine's texts are; a
// base directory made by an earlier version lacks some, so the built-in copy
// of the same file answers next, then the built-in English file.

#include <initializer_list>
#include <string>
#include <string_view>

namespace brivo::host {

// Before a base directory is known: the language wanted (a --lang value as
// users type it), else the locale's, among the built-in language files. A
// base's language later is the wanted one too when base has its file.
void ForgetHostLanguage(const std::string& wanted = {});

// The language of base's words: the one chosen for base, else the wanted
// one (--lang) among base's language files, else the user's locale among
// base's configured languages (then chosen). A wanted language base has no
// file of is a UsageError naming those it has.
std::string HostLanguageFor(const std::string& base);

// Refuses (a UsageError, as HostLanguageFor does) a wanted language that
// neither base's language files nor the built-in ones (which init writes)
// serve: for a check before anything is made. Reads no file.
void CheckWantedLanguageServed(const std::string& base);

// The text of id; each "%s" in it takes the next of args.
std::string HostText(std::string_view id, std::initializer_list<std::string> args = {});

// The system's reason for the errno value error, in the run's language
// where the language files have it, else the system's own words.
std::string SystemReason(int error);

// text with each "%s" taking the next of args: for a text looked up on the
// main thread and completed on a worker's.
std::string FillText(std::string text, std::initializer_list<std::string> args);

}  // namespace brivo::host
