// tarnex: applies an update archive to the client's folder.
// Usage: tarnex /i:<client pid> /p:<client program> /r:<archive> /s:<1 restarts>
//        tarnex --help

#include <csignal>
#include <string>

#include "updater/command_line.h"

int main(int argc, char** argv) {
  // A file size limit (ulimit -f) fails the unpacking write that passes it
  // (EFBIG), which is logged and changes nothing, instead of ending the
  // update by the signal with the client stopped.
  std::signal(SIGXFSZ, SIG_IGN);
  // The original took its command line as one text and split it at blanks.
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return tarnex::Main(line);
}
