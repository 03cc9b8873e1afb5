// A stand-in client: writes the arguments it was started with, one a line,
// to "<its own path>.args" (after the environment it got, to
// "<its own path>.env"); with "--wait" it then runs until it is ended.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char* argv[]) {
  const std::string self = argc > 0 ? argv[0] : "client";
  {
    std::ofstream out(self + ".env", std::ios::trunc);
    for (const char* name : {"HOME", "USER", "LOGNAME", "PATH"}) {
      const char* value = std::getenv(name);
      out << name << '=' << (value ? value : "(unset)") << '\n';
    }
  }
  {
    std::ofstream out(self + ".args", std::ios::trunc);
    for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
  }
  if (argc > 1 && std::string(argv[1]) == "--wait")
    for (;;) ::pause();
  return 0;
}
