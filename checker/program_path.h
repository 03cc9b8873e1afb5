#pragma once
// Where brivo-check is: beside the running program, as an installed host
// has it; else where the build put it, for the test and benchmark programs
// that run from folders of their own.

#include <string>

namespace brivo::check {

std::string CheckerProgram();

}  // namespace brivo::check
