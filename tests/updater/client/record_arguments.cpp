// A stand-in client: writes the arguments it was started with, one a line,
// to "<its own path>.args".
#include <fstream>
#include <string>

int main(int argc, char* argv[]) {
  std::ofstream out(std::string(argv[0]) + ".args", std::ios::trunc);
  for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
  return 0;
}
