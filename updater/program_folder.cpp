#include "updater/program_folder.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "updater/archive_password.h"
#include "updater/single_instance.h"
#include "updater/updater_log.h"

namespace tarnex {
namespace {

std::string& OverriddenFolder() {
  static std::string folder;
  return folder;
}

std::filesystem::path RunningProgram() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
}

std::string FolderOfRunningProgram() {
  const std::filesystem::path exe = RunningProgram();
  std::error_code ec;
  return exe.empty() ? std::filesystem::current_path(ec).string() : exe.parent_path().string();
}

}  // namespace

const std::string& ProgramFolder() {
  static const std::string real = FolderOfRunningProgram();
  const std::string& overridden = OverriddenFolder();
  return overridden.empty() ? real : overridden;
}

void SetProgramFolder(std::string folder) { OverriddenFolder() = std::move(folder); }

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return lower(x) == lower(y);
         });
}

bool IsOwnFileName(std::string_view name) {
  static const std::string running = RunningProgram().filename().string();
  for (const std::string_view own : {kProgramName, std::string_view(running), std::string_view(kPasswordFileName),
                                     std::string_view(kLockFileName), std::string_view(kScratchName),
                                     std::string_view(kPrivateCopyName)})
    if (!own.empty() && SameNameIgnoringCase(name, own)) return true;
  return IsUpdaterLogName(name);
}

korm::clsFileSystem& FileSystem() {
  static const std::shared_ptr<korm::clsFileSystem> fs = std::make_shared<korm::clsFileSystem>();
  return *fs;
}

}  // namespace tarnex
