#include "host/run_log.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/text/utf16.h"

namespace brivo::host {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsLogFile(const fs::path& path) { return path.extension() == ".log"; }

std::vector<std::string> Lines(const std::string& entry) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= entry.size()) {
    const std::size_t end = std::min(entry.find('\n', start), entry.size());
    lines.push_back(entry.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Entries are separated by empty lines; CR LF becomes LF.
void SplitEntries(const std::string& text, std::vector<std::string>& entries) {
  std::string current;
  std::string line;
  const auto flush = [&] {
    if (!current.empty()) entries.push_back(current);
    current.clear();
  };
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '\n';
    if (c == '\r') continue;
    if (c != '\n') {
      line += c;
      continue;
    }
    if (line.find_first_not_of(" \t") == std::string::npos) {
      flush();
    } else {
      current += (current.empty() ? "" : "\n") + line;
    }
    line.clear();
  }
  flush();
}

}  // namespace

RunLog::RunLog(std::string folder) : folder_(std::move(folder)) {
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsLogFile(it->path()) && it->is_regular_file(ec)) sizes_[it->path().string()] = it->file_size(ec);
  }
}

std::vector<std::string> RunLog::NewEntries() const {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsLogFile(it->path()) && it->is_regular_file(ec)) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> entries;
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    const auto known = sizes_.find(file);
    std::uintmax_t from = known == sizes_.end() ? 0 : known->second;
    from -= from % 2;  // whole UTF-16 units
    in.seekg(static_cast<std::streamoff>(from));
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text = text::FromUtf16LeBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (text.starts_with(kBom)) text.erase(0, kBom.size());
    SplitEntries(text, entries);
  }
  return entries;
}

std::vector<std::string> LogLinesForCase(const std::vector<std::string>& entries, const std::string& id,
                                         const std::vector<std::string>& runIDs, std::size_t maxLines) {
  const auto names = [](const std::string& entry, const std::string& caseID) {
    return entry.find(caseID) != std::string::npos;
  };
  std::vector<const std::string*> chosen;
  for (const std::string& entry : entries)
    if (names(entry, id)) chosen.push_back(&entry);
  if (chosen.empty()) {
    for (const std::string& entry : entries) {
      if (std::none_of(runIDs.begin(), runIDs.end(), [&](const std::string& other) { return names(entry, other); }))
        chosen.push_back(&entry);
    }
  }
  std::vector<std::string> lines;
  for (const std::string* entry : chosen) {
    for (std::string& line : Lines(*entry)) {
      if (lines.size() == maxLines) return lines;
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

}  // namespace brivo::host
