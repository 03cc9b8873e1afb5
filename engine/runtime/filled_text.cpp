#include "engine/runtime/filled_text.h"

#include "common/print_format.h"
#include "platform/com/error.h"

namespace brivo::runtime {

std::string FilledText(const std::string& text, const char* english, const std::vector<com::Variant>& values) {
  // A text without a conversion (a language file without the text gives its
  // key) would drop the values.
  if (!text.empty() && (values.empty() || text.find('%') != std::string::npos)) {
    try {
      return korm::modPrintF::PrintFormat(text, values);
    } catch (const com::ComError&) {  // a language text that does not fit its values
    }
  }
  return korm::modPrintF::PrintFormat(english, values);
}

std::string HostOfUrl(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const std::size_t end = url.find_first_of("/?#", start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace brivo::runtime
