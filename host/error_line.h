#pragma once
// The one line a failed command prints: an engine error's text, and a
// database error named by the file or server at fault with the next step.

#include <string>

#include "platform/com/error.h"

namespace brivo::host {

// What the user is told of an engine error: its text, never a bare number
// or a language key that found no text.
std::string ErrorText(const com::ComError& e);

// The first line of text, completed for an error of the database; a longer
// report (the procedures it passed, the statement) goes to the base
// directory's log.
std::string ErrorLine(const std::string& text);

}  // namespace brivo::host
