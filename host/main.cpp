#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "host/commands.h"
#include "host/host_texts.h"
#include "host/interrupt_watch.h"
#include "host/line_output.h"
#include "host/output_writer.h"

int main(int argc, char** argv) {
  // Each line goes out whole as it is printed, to a file or a pipe as to a
  // terminal: a signal (or anything else) that ends the process loses no
  // line a command printed, and cuts none. One thread writes them, in the
  // order printed: no thread that prints waits for a reader.
  brivo::host::OutputWriter writer;
  brivo::host::LineOutput lines(writer, STDOUT_FILENO);
  brivo::host::LineOutput errorLines(writer, STDERR_FILENO);
  struct Installed {
    std::ostream& stream;
    std::streambuf* previous;
    // Put back before the lines go: the stream is flushed once more at exit.
    ~Installed() {
      stream.flush();
      stream.rdbuf(previous);
    }
  } installed{std::cout, std::cout.rdbuf(&lines)}, installedErrors{std::cerr, std::cerr.rdbuf(&errorLines)};
  // An error line goes out whole, not a piece at each <<.
  std::cerr.unsetf(std::ios::unitbuf);
  // A reader that went away shows as a failed write, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  // A file size limit (ulimit -f) fails the write that passes it (EFBIG):
  // the writer removes its temporary and names the cause, and the run
  // ends with its summary instead of dying by the signal.
  std::signal(SIGXFSZ, SIG_IGN);
  // Ignored SIGCHLD is inherited across exec and has the kernel reap our
  // checkers unseen; their exit status is their verdict.
  std::signal(SIGCHLD, SIG_DFL);
  // What a run makes in the base (logs, case folders and files) is, as what
  // init makes, writable by its owner alone, whatever the umask.
  umask(umask(0) | S_IWGRP | S_IWOTH);
  // A second SIGTERM that comes while a stopped run ends does not end it by
  // the signal, however late it comes.
  brivo::host::InterruptWatch::UntilExit();
  int code = brivo::host::RunBrivo(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  // A command that failed has said so in its one line, the lost output among
  // it; only a success that could not be written is told here.
  if (!brivo::host::OutputWritten(std::cout) && code == 0) {
    std::cerr << "brivo: " << brivo::host::HostText("Host_OutputLost") << "\n";
    code = 1;
  }
  return code;
}
