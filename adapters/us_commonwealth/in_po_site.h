#pragma once
// What the Indian office adapter's pieces share: the office's search server
// (a setting, the real host by default), its addresses, the current case
// and the context object of the thread.

#include <string>
#include <string_view>

#include "engine/adapter_runtime.h"
#include "platform/html/node.h"
#include "adapters/frame/case_objects.h"

namespace brivo::adapters::inpo {

inline constexpr std::string_view kClassName = "clsIN_POServer";

// The search server's address followed by path and query.
std::string Address(std::string_view pathAndQuery);
// The application number of the current case, percent-encoded.
std::string EncodedAppNO();

// The inner text of a table's cell; error 91 when the row or cell is missing.
std::string CellText(const html::Node& table, int32_t row, int32_t cell);
// "NA" or "N/A": the office's placeholder for no value.
bool IsNoValue(std::string_view text);

}  // namespace brivo::adapters::inpo
