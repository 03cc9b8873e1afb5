#include "updater/client_folder.h"

#include <filesystem>

#include "updater/updater_log.h"

namespace tarnex {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> Resolved(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(path, ec);
  if (ec) return std::nullopt;
  return p;
}

}  // namespace

std::optional<std::string> ClientFolder(const std::string& programPath) {
  if (programPath.empty() || programPath.front() != '/') {
    // The folder part of an empty or relative path is the current folder,
    // which is no client's folder.
    WriteUpdaterLog("Client program path is not a full path: \"" + LoggedName(programPath) + "\"");
    return std::nullopt;
  }
  // "." and ".." are taken as the path says (not through links), so the
  // checks below see the folder a move would really reach.
  const std::string normal = fs::path(programPath).lexically_normal().string();
  const size_t slash = normal.rfind('/');
  const std::string name = normal.substr(slash + 1);
  std::string folder = normal.substr(0, slash);
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  // An update never goes into the root, nor beside a name that is no file.
  if (folder.empty() || name.empty() || name == "." || name == "..") {
    WriteUpdaterLog("Client program path names no program file in a folder: \"" + LoggedName(programPath) + "\"");
    return std::nullopt;
  }
  // The client's program lives in its folder: an update never makes one.
  std::error_code ec;
  if (!fs::is_directory(fs::status(folder, ec))) {
    WriteUpdaterLog("Client program folder is not an existing folder: \"" + LoggedName(folder) + "\"");
    return std::nullopt;
  }
  return folder;
}

bool FolderWithin(const std::string& inner, const std::string& outer) {
  const auto in = Resolved(inner);
  const auto out = Resolved(outer);
  if (!in || !out) return false;
  const fs::path relative = in->lexically_relative(*out);
  return !relative.empty() && *relative.begin() != "..";
}

std::string ScratchNamedInside(const std::string& scratch, const std::string& clientFolder) {
  const auto s = Resolved(scratch);
  const auto c = Resolved(clientFolder);
  if (!s || !c) return {};
  const fs::path relative = s->lexically_relative(*c);
  if (relative.empty() || *relative.begin() == ".." || relative == ".") return {};
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(*s / relative, ec))) return {};
  return relative.string();
}

}  // namespace tarnex
