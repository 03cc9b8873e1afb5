#include "adapters/us_commonwealth/us_fulltext_reading.h"

#include <algorithm>
#include <cctype>

#include "engine/adapter_runtime.h"
#include "adapters/frame/required_node.h"

namespace brivo::adapters::us {

korm::clsCommonMain& Common() {
  const auto& common = ThreadAdapterState().g_Common;
  if (!common) com::Raise(com::kErrObjectNotSet, "g_Common");
  return *common;
}

CaseInfo& Case() {
  const auto& c = ThreadAdapterState().g_CaseInfo;
  if (!c) com::Raise(com::kErrObjectNotSet, "g_CaseInfo");
  return *c;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string WithoutCommas(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  return text;
}

}  // namespace brivo::adapters::us
