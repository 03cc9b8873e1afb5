#pragma once
// The words for a lock another database session holds that a statement met
// past its short wait, naming the table: the case table in the words the
// case commands always used, any other table by its name.

#include <string>

#include "platform/com/error.h"

namespace brivo::host {

// "another database session holds the case table" or "... the table X".
// A lock wait that names no table is the case table's.
std::string HeldTableWords(const com::ComError& e);

// Whether the lock e met holds its whole table (LOCK TABLES, an ALTER
// TABLE waiting), or the table is another than the case table: either way
// no single case's row.
bool HeldBeyondCaseRows(const com::ComError& e);

}  // namespace brivo::host
