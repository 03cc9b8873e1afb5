#pragma once
// SQL on the application database of a base directory made as brivo init
// makes it, for the end-to-end tests to set up cases and read columns back.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace adaptertest {

void BaseExec(const std::string& base, const std::string& sql);
// The first column of the first row as text.
std::string BaseValue(const std::string& base, const std::string& sql);

// Stores a waiting case as a result-list walk leaves it, with its columns
// (URL among them), for the sites whose address no case number gives, which
// case add refuses. Returns the new case's ID.
std::string StoreListedCase(const std::string& base, int32_t site,
                            const std::vector<std::pair<std::string, std::string>>& columns);

}  // namespace adaptertest
