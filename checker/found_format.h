#pragma once
// Why a file that holds no picture or PDF of the kind its name or its
// column asks for is refused, in words for the log: what was expected and
// what was found ("expected a JPEG picture, found an HTML page"), as a
// server's error page saved under a picture's name shows.

#include <cstdint>
#include <span>
#include <string>

namespace brivo::check {

// What the file's name says it holds ("a JPEG picture", "a PDF"); "a
// picture" when the name says no picture format and picture is set.
std::string ExpectedByName(const std::string& file, bool picture);

// What bytes of no picture format the decoders read hold: "an HTML page",
// "an XML document", "a BMP picture", "a PDF", or "unknown data".
std::string FoundInstead(std::span<const uint8_t> bytes);

}  // namespace brivo::check
