#pragma once
// The system writes its values into the SQL text. Statements that differ
// only in the values they compare or assign would each be parsed anew; taken
// out as parameters, they share one prepared statement per session.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace db::sqlite {

// A value taken out of the text: quoted text or a whole number. Decimals stay
// in the text: SQLite's own reading of them is what they must mean.
using LiftedValue = std::variant<std::string, int64_t>;

struct LiftedStatement {
  std::string text;  // "?" where each value stood
  std::vector<LiftedValue> values;
};

// Takes out the values that follow a comparison or assignment (=, <>, !=, <,
// >, <=, >=, LIKE) and the values of an INSERT's VALUES tuples, in one
// SELECT, INSERT, UPDATE, DELETE, REPLACE or WITH statement; never in a
// result column list, ORDER BY, GROUP BY or RETURNING, where the text
// itself names a column or a number is a column's position. Nothing when
// there is no such value, when the text holds more than one statement,
// already has parameters, a NUL or an unclosed quote: such a text is run as
// it stands, and means what SQLite makes of it.
std::optional<LiftedStatement> LiftValues(std::string_view sql);

}  // namespace db::sqlite
