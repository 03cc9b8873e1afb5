#include "adapters/us_commonwealth/us_fulltext_reading.h"

#include <algorithm>
#include <cctype>

#include "engine/adapter_runtime.h"
#include "adapters/frame/required_node.h"

namespace brivo::adapters::us {

std::string WithoutCommas(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  return text;
}

}  // namespace brivo::adapters::us
