#include "platform/com/change_type.h"

#include <cmath>
#include <limits>

#include "platform/com/error.h"

namespace com {

namespace {

double WholeInRange(const Variant& value, double low, double high) {
  const double d = RoundHalfEven(value.ToDouble());
  if (!(d >= low && d <= high)) Raise(kErrOverflow);
  return d;
}

}  // namespace

Variant ChangeType(const Variant& value, VarType type) {
  switch (type) {
    case VarType::Empty:
      return value;
    case VarType::Decimal:
      if (value.Type() == VarType::Decimal) return value;
      return Decimal{DoubleToString(value.ToDouble())};
    case VarType::Integer:
      return static_cast<int16_t>(WholeInRange(value, -32768, 32767));
    case VarType::Long:
      return value.ToInt32();
    case VarType::LongLong:
      return value.ToInt64();
    case VarType::Byte:
      return static_cast<uint8_t>(WholeInRange(value, 0, 255));
    case VarType::Single: {
      const double d = value.ToDouble();
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) Raise(kErrOverflow);
      return static_cast<float>(d);
    }
    case VarType::Double:
      return value.ToDouble();
    case VarType::Currency: {
      const double scaled = RoundHalfEven(value.ToDouble() * 10000.0);
      if (!(scaled >= -9.2233720368547758e18 && scaled < 9.2233720368547758e18)) Raise(kErrOverflow);
      return Currency{static_cast<int64_t>(scaled)};
    }
    case VarType::Date:
      if (const auto* d = value.Get<Date>()) return *d;
      return Date{value.ToDouble()};
    case VarType::String:
      return value.ToString();
    case VarType::Boolean:
      return value.ToBool();
    default:
      Raise(kErrTypeMismatch);
  }
}

}  // namespace com
