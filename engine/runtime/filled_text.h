#pragma once
// A text of the language file with its values filled in ("%s", "%d").

#include <string>
#include <vector>

#include "platform/com/variant.h"

namespace brivo::runtime {

// The language text filled with values; the English text when the language
// file has none or one whose conversions do not fit the values.
std::string FilledText(const std::string& text, const char* english, const std::vector<com::Variant>& values);

// The host[:port] of an address ("ops.epo.org" of "https://ops.epo.org/3.2/").
std::string HostOfUrl(const std::string& url);

}  // namespace brivo::runtime
