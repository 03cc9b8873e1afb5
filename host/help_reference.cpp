#include "host/help_reference.h"

#include <algorithm>

namespace brivo::host {

std::string HelpReference(std::string_view command) {
  std::string line = "More: docs/commands.md";
  if (!command.empty()) {
    // The section's anchor as the Markdown renderers make it from its heading.
    std::string anchor(command);
    std::replace(anchor.begin(), anchor.end(), ' ', '-');
    line += "#" + anchor;
  }
  return line + "\n";
}

}  // namespace brivo::host
