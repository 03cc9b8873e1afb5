#pragma once
// A PDF an adapter wrote, read back by the tools of the machine: its page
// count (pdfinfo) and its top-level bookmark titles (qpdf).

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace adaptertest {

inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

inline int PdfPageCount(const std::string& pdf) {
  const std::string info = CommandOutput("pdfinfo '" + pdf + "' 2>/dev/null");
  std::smatch m;
  return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

inline std::vector<std::string> PdfBookmarkTitles(const std::string& pdf) {
  const std::string json = CommandOutput("qpdf --json=2 --json-key=outlines '" + pdf + "'");
  std::vector<std::string> titles;
  const std::regex title(R"re("title":\s*"([^"]*)")re");
  for (std::sregex_iterator it(json.begin(), json.end(), title), end; it != end; ++it) titles.push_back((*it)[1]);
  return titles;
}

}  // namespace adaptertest
