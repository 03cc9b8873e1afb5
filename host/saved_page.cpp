#include "host/saved_page.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "host/host_texts.h"

namespace brivo::host {
namespace {

// Enough of the file to tell text from binary data.
constexpr std::size_t kSniffBytes = 64 * 1024;

// A NUL byte stands in no HTML text but one in UTF-16, which says so by
// its byte-order mark.
bool LooksBinary(const std::string& head) {
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) return false;
  return std::find(head.begin(), head.end(), '\0') != head.end();
}

}  // namespace

void CheckSavedPageIsText(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    throw std::runtime_error(HostText("Host_PageNotReadable", {path, HostText("Host_PageIsFolder")}));
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::string head(kSniffBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  if (LooksBinary(head))
    throw std::runtime_error(HostText("Host_PageNotReadable", {path, HostText("Host_PageIsBinary")}));
}

}  // namespace brivo::host
