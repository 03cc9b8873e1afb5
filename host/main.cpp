#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "host/commands.h"

int main(int argc, char** argv) {
  // A reader that went away shows as a failed write, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  int code = brivo::host::RunBrivo(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  if (!std::cout.flush()) {
    std::cerr << "brivo: cannot write to standard output\n";
    if (code == 0) code = 1;
  }
  return code;
}
