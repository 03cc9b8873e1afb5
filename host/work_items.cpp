/*
 * Translates between item names and work-mask bits through one table, whose order is also the
 * order names are listed in. The xml item is kept outside it, so AllWorkItems leaves it out while
 * parsing and naming still know it.
 */
#include "host/work_items.h"

#include <array>
#include <utility>

#include "bll/enums.h"
#include "host/host_texts.h"
#include "host/options.h"

namespace brivo::host {
namespace {

// The items a download runs unless told otherwise.
constexpr std::array<std::pair<const char*, int32_t>, 7> kItems = {{
    {"basic", wtDownBasicInf},
    {"legal", wtDownLawStatus},
    {"family", wtDownFamily},
    {"citations", wtDownCited},
    {"doc", wtDownDoc},
    {"front", wtDownDocFrontPage},
    {"picture", wtDownAbstractPic},
}};

// Asked for by name only: the older CNIPR platform's coded XML parts.
constexpr std::pair<const char*, int32_t> kCodedXml = {"xml", wtDownXmlDoc};

}  // namespace

int32_t AllWorkItems() {
  int32_t all = 0;
  for (const auto& [name, bit] : kItems) all |= bit;
  return all;
}

std::string WorkItemNames(int32_t mask) {
  std::string names;
  const auto add = [&](const char* name, int32_t bit) {
    if ((mask & bit) != 0) names += (names.empty() ? "" : ", ") + std::string(name);
  };
  for (const auto& [name, bit] : kItems) add(name, bit);
  add(kCodedXml.first, kCodedXml.second);
  return names;
}

int32_t ParseWorkItems(const std::string& list) {
  int32_t mask = 0;
  std::size_t start = 0;
  // Each turn takes the name up to the next comma. "doc,legal" sets two bits; "doc," ends in an
  // empty name and is refused, as is an empty list. Names must match exactly, without blanks or
  // capitals.
  for (;;) {
    const std::size_t end = list.find(',', start);
    const std::string name = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    bool known = name == kCodedXml.first;
    if (known) mask |= kCodedXml.second;
    for (const auto& [item, bit] : kItems) {
      if (name == item) {
        // Bits are joined with OR, so a name given twice changes nothing.
        mask |= bit;
        known = true;
      }
    }
    if (!known) {
      throw UsageError(HostText("Host_UnknownWorkItem", {name}));
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return mask;
}

}  // namespace brivo::host
