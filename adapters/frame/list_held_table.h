#pragma once
// The table a list walk's page ended at when another database session held
// one other than the case table (the case's links), on the walk's thread.

#include <string>

namespace brivo::adapters {

// Set by the walk beside the thread's table-held mark; taken by the host.
std::string& ListHeldTable();

}  // namespace brivo::adapters
