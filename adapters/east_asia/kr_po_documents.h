#pragma once
// The Korean office's documents: the full-text links of the "top" frame,
// each document one whole PDF behind its viewer page.

#include <cstdint>
#include <string>

#include "platform/com/dictionary.h"

namespace brivo::adapters::krpo {

void DownDoc(int32_t lngCurWork, bool& result, const std::string& topFrame, com::DictionaryRef& frontPageFiles);

}  // namespace brivo::adapters::krpo
