// tarnex: applies an update archive to the client's folder.
// Usage: tarnex /i:<client pid> /p:<client program> /r:<archive> /s:<1 restarts>
//        tarnex --help

#include <string>

#include "updater/command_line.h"

int main(int argc, char** argv) {
  // The original took its command line as one text and split it at blanks.
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return tarnex::Main(line);
}
