// Writes an encrypted RAR 5 update archive for trying the updater by hand:
//   updater_field_rar <out> <password> <entry>...
// An entry is "name=content", "name/" (a folder), "deep:<n>:<file>" (a
// file <n> folders deep, each folder an entry) or "bare:<n>:<file>" (the
// same file with no folder entries); "name=*<n>" holds <n> letters.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/rar_writer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: updater_field_rar <out> <password> <entry>...\n";
    return 2;
  }
  std::vector<testsupport::RarTestEntry> entries;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("deep:", 0) == 0 || arg.rfind("bare:", 0) == 0) {
      const bool folders = arg[0] == 'd';
      const size_t colon = arg.find(':', 5);
      const int depth = std::stoi(arg.substr(5, colon - 5));
      std::string path;
      for (int d = 0; d < depth; ++d) {
        path += (d ? "/" : "") + std::string("d");
        if (folders) entries.push_back({path, "", true});
      }
      entries.push_back({path + "/" + arg.substr(colon + 1), "deep"});
    } else if (!arg.empty() && arg.back() == '/') {
      entries.push_back({arg.substr(0, arg.size() - 1), "", true});
    } else {
      const size_t eq = arg.find('=');
      std::string data = eq == std::string::npos ? "" : arg.substr(eq + 1);
      if (!data.empty() && data[0] == '*') data = std::string(std::stoul(data.substr(1)), 'a');
      entries.push_back({arg.substr(0, eq), data});
    }
  }
  testsupport::RarTestOptions o;
  o.password = argv[2];
  o.kdfCount = 4;
  // As `rar a -hp` writes it, so the updater applies it.
  o.encryptHeaders = true;
  std::ofstream(argv[1], std::ios::binary) << testsupport::WriteRar5Archive(entries, o);
  return 0;
}
