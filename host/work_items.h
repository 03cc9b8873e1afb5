#pragma once
// The work items of "brivo download --items": names to the work-mask bits.

#include <cstdint>
#include <string>

namespace brivo::host {

// "basic,legal,family,citations,doc,front,picture" in any order and subset;
// UsageError for an unknown or empty name.
int32_t ParseWorkItems(const std::string& list);

// All seven items.
int32_t AllWorkItems();

// The names of the items in mask, in the order above with xml last,
// separated by ", "; bits of no item are left out.
std::string WorkItemNames(int32_t mask);

}  // namespace brivo::host
