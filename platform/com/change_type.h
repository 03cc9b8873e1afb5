#pragma once
// Converting a value to a declared type with the runtime's rules, as an
// assignment to a typed variable does.

#include "platform/com/variant.h"

namespace com {

// Integer, Long, Single, Double, Currency, Date, String, Boolean, Byte and
// LongLong convert; Empty (a Variant target) and Decimal take a copy.
// Raises 13 (type mismatch) for a value that is no number where one is
// needed or a target type not listed, 6 (overflow) for a number outside
// the target's range, 94 for Null.
Variant ChangeType(const Variant& value, VarType type);

}  // namespace com
