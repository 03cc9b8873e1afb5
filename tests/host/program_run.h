#pragma once
// Runs the built brivo program as a user would, with its output captured.

#include <string>
#include <vector>

namespace hosttest {

struct ProgramResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the program with the arguments; stdinText is its standard input.
// scratch is a folder for the captured streams.
ProgramResult RunProgram(const std::string& scratch, const std::vector<std::string>& args,
                         const std::string& stdinText = "");

}  // namespace hosttest
