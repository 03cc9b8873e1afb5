// A stand-in client: writes the arguments it was started with, one a line,
// to "<its own path>.args" (after the environment it got, to
// "<its own path>.env", and the descriptors above standard error it was
// handed, to "<its own path>.fds"); with "--wait" it then runs until it is
// ended.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Listed before the client opens anything of its own.
std::vector<std::string> InheritedDescriptors() {
  std::vector<std::string> out;
  DIR* folder = ::opendir("/proc/self/fd");
  if (!folder) return {"(unreadable)"};
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || std::atoi(name.c_str()) <= 2 || std::atoi(name.c_str()) == ::dirfd(folder))
      continue;
    out.push_back(name);
  }
  ::closedir(folder);
  return out;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string> inherited = InheritedDescriptors();
  const std::string self = argc > 0 ? argv[0] : "client";
  {
    std::ofstream out(self + ".fds", std::ios::trunc);
    for (const std::string& fd : inherited) out << fd << '\n';
  }
  {
    std::ofstream out(self + ".env", std::ios::trunc);
    for (const char* name : {"HOME", "USER", "LOGNAME", "PATH", "TARNEX_ARCHIVE_PASSWORD"}) {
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
