#include "updater/program_folder.h"

#include <filesystem>
#include <memory>

namespace tarnex {
namespace {

std::string& OverriddenFolder() {
  static std::string folder;
  return folder;
}

std::string FolderOfRunningProgram() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path(ec).string() : exe.parent_path().string();
}

}  // namespace

const std::string& ProgramFolder() {
  static const std::string real = FolderOfRunningProgram();
  const std::string& overridden = OverriddenFolder();
  return overridden.empty() ? real : overridden;
}

void SetProgramFolder(std::string folder) { OverriddenFolder() = std::move(folder); }

korm::clsFileSystem& FileSystem() {
  static const std::shared_ptr<korm::clsFileSystem> fs = std::make_shared<korm::clsFileSystem>();
  return *fs;
}

}  // namespace tarnex
