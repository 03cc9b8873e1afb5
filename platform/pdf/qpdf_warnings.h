#pragma once
// qpdf's warnings as the toolkit weighs them: a writer's slip that moves no
// byte is no damage; anything else is.

#include <optional>

class QPDF;
class QPDFExc;

namespace pdf {

// Takes pdf's warnings; the first that tells of damage, if any.
std::optional<QPDFExc> FirstDamage(QPDF& pdf);

}  // namespace pdf
