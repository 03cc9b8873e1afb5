#include <iostream>
#include <string>
#include <vector>

#include "host/commands.h"

int main(int argc, char** argv) {
  return brivo::host::RunBrivo(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
