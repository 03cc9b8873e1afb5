// brivo init [DIR]: creates or completes a base directory.
#include <filesystem>

#include "host/base_directory.h"
#include "host/command_list.h"
#include "host/options.h"

namespace brivo::host {

int RunInit(const Args& args, std::ostream& out, std::ostream&) {
  const Options options(args, {.valued = {}, .flags = {}, .positional = true});
  if (options.Help()) {
    out << "Usage: brivo init [DIR] [--base DIR]\n"
           "Creates or completes the base directory DIR (else --base, $BRIVO_BASE or\n"
           "${XDG_DATA_HOME:-~/.local/share}/brivo): Config/Brivo.xml with a SQLite\n"
           "\"Default\" database,\n"
           "the language files, the metadata database, Data/Brivo.db with its tables,\n"
           "default sites and settings, and LogFile/. Existing files are kept.\n";
    return 0;
  }
  if (options.Positional().size() > 1) throw UsageError("init takes one directory");
  if (!options.Positional().empty()) {
    const std::string& name = options.Positional()[0];
    if (name.starts_with("-"))
      throw UsageError("'" + name + "' looks like an option, not a directory; write ./" + name + " for that name");
    if (options.Has("base")) throw UsageError("give the directory once: as DIR or as --base DIR");
  }
  const std::string dir = options.Positional().empty() ? options.BaseDirectory()
                                                       : std::filesystem::absolute(options.Positional()[0]).string();
  InitBaseDirectory(dir);
  out << "Base directory ready: " << dir << "\n";
  return 0;
}

}  // namespace brivo::host
