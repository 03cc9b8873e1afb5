// Path texts, finds, existence, folder creation, environment and the shell
// file operations of clsFileSystem.
#include "common/file_system.h"

#include <sys/stat.h>

#include <cstdlib>

#include "common/file_find.h"
#include "common/shell_file_operation.h"

namespace korm {
namespace {

constexpr char kSep = '/';

std::string_view WithoutTrailingSeparator(std::string_view path) {
  if (!path.empty() && path.back() == kSep) path.remove_suffix(1);
  return path;
}

int32_t BaseFlags(bool bOverWriteFiles, bool bNoUI) {
  int32_t flags = kFofMultiDestFiles | kFofNoConfirmMkDir;
  if (bOverWriteFiles) flags |= kFofNoConfirmation;
  if (bNoUI) flags |= kFofSilent | kFofNoErrorUi;
  return flags;
}

int32_t PlainFlags(bool bNoUI) { return kFofNoConfirmation | (bNoUI ? kFofSilent | kFofNoErrorUi : 0); }

}  // namespace

com::Date clsFileSystem::FileTimeToDate(const FILETIME& lpFileTime) const { return FileTimeToLocalDate(lpFileTime); }

com::ObjectRef clsFileSystem::FileExtractIcon(std::string_view /*strFileName*/, std::string& strTypeName) const {
  strTypeName.clear();
  return nullptr;
}

std::string clsFileSystem::BuildPath(std::string_view strPath, std::string_view strName) const {
  const bool pathEnds = !strPath.empty() && strPath.back() == kSep;
  const bool nameStarts = !strName.empty() && strName.front() == kSep;
  if (pathEnds && nameStarts) return std::string(strPath) + std::string(strName.substr(1));
  if (pathEnds || nameStarts) return std::string(strPath) + std::string(strName);
  if (strPath.empty() && strName.empty()) return {};
  return std::string(strPath) + kSep + std::string(strName);
}

void clsFileSystem::GetNamePart(std::string_view strFileName, std::string* strNamePart,
                                std::string* strSuffixPart) const {
  const auto dot = strFileName.rfind('.');
  const std::string_view name = dot == std::string_view::npos ? strFileName : strFileName.substr(0, dot);
  const std::string_view suffix = dot == std::string_view::npos ? std::string_view{} : strFileName.substr(dot);
  if (strNamePart) *strNamePart = std::string(name);
  if (strSuffixPart) *strSuffixPart = std::string(suffix);
}

void clsFileSystem::GetPathPart(std::string_view strFilePath, std::string* strPathPart,
                                std::string* strNamePart) const {
  const std::string_view text = WithoutTrailingSeparator(strFilePath);
  const auto sep = text.rfind(kSep);
  std::string_view path, name;
  if (sep != std::string_view::npos && sep + 1 > 2) {
    path = text.substr(0, sep);
    name = text.substr(sep + 1);
  } else if (!text.empty() && text.front() == kSep) {
    path = text;
  } else {
    name = text;
  }
  if (strPathPart) *strPathPart = std::string(path);
  if (strNamePart) *strNamePart = std::string(name);
}

std::shared_ptr<const clsFileSystem> clsFileSystem::Self() const {
  if (auto self = std::static_pointer_cast<const clsFileSystem>(weak_from_this().lock())) return self;
  // Services hold no state, so a fresh one serves as well.
  return std::make_shared<clsFileSystem>();
}

std::shared_ptr<clsFolder> clsFileSystem::GetFolder(std::string_view strPath) const {
  const std::string_view path = WithoutTrailingSeparator(strPath);
  const auto matches = FindMatches(path, true);
  if (matches.empty() || !(matches.front().dwFileAttributes & FileAttributes::Directory)) return nullptr;
  auto folder = std::make_shared<clsFolder>();
  folder->InitFromFindData(Self(), path, matches.front());
  return folder;
}

std::string clsFileSystem::GetSpecialFolder(SpecialFolderConst SpecialFolder) const {
  if (SpecialFolder != TemporaryFolder) return {};
  std::string dir = GetEnvironmentVar("TMPDIR");
  return dir.empty() ? std::string("/tmp") : dir;
}

std::shared_ptr<clsFile> clsFileSystem::GetFile(std::string_view strPath) const {
  const auto matches = FindMatches(strPath, true);
  if (matches.empty() || (matches.front().dwFileAttributes & FileAttributes::Directory)) return nullptr;
  auto file = std::make_shared<clsFile>();
  file->InitFromFindData(Self(), strPath, matches.front());
  return file;
}

std::shared_ptr<clsFiles> clsFileSystem::EnumFilesFromFolder(std::string_view strPath) const {
  const std::string folder(WithoutTrailingSeparator(strPath));
  auto files = std::make_shared<clsFiles>();
  const auto service = Self();
  for (const auto& match : FindMatches(folder + kSep + '*')) {
    if (match.dwFileAttributes & FileAttributes::Directory) continue;
    auto file = std::make_shared<clsFile>();
    file->InitFromFindData(service, folder + kSep + match.cFileName, match);
    files->AddEntry(std::move(file));
  }
  return files;
}

std::shared_ptr<clsFolders> clsFileSystem::EnumFoldersFromFolder(std::string_view strPath) const {
  const std::string parent(WithoutTrailingSeparator(strPath));
  auto folders = std::make_shared<clsFolders>();
  const auto service = Self();
  for (const auto& match : FindMatches(parent + kSep + '*')) {
    if (!(match.dwFileAttributes & FileAttributes::Directory) || match.cFileName.starts_with('.')) continue;
    auto folder = std::make_shared<clsFolder>();
    folder->InitFromFindData(service, parent + kSep + match.cFileName, match);
    folders->AddEntry(std::move(folder));
  }
  return folders;
}

bool clsFileSystem::FileExists(std::string_view strPath) const {
  struct stat st {};
  return ::stat(std::string(strPath).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool clsFileSystem::FolderExists(std::string_view strPath) const {
  struct stat st {};
  return ::stat(std::string(strPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int32_t clsFileSystem::CreateFolder(std::string_view strPath) const {
  if (strPath.empty()) return 0;
  return ::mkdir(std::string(strPath).c_str(), 0777) == 0 ? 1 : 0;
}

int32_t clsFileSystem::CopyFolder(std::string_view strSource, std::string_view strDestination, bool bOverWriteFiles,
                                  bool bNoUI) const {
  return ShellFileOperation(kShellCopy, WithoutTrailingSeparator(strSource), strDestination,
                            BaseFlags(bOverWriteFiles, bNoUI));
}

int32_t clsFileSystem::MoveFolder(std::string_view strSource, std::string_view strDestination, bool bOverWriteFiles,
                                  bool bNoUI, std::string* failedAt) const {
  return ShellFileOperation(kShellMove, WithoutTrailingSeparator(strSource), strDestination,
                            BaseFlags(bOverWriteFiles, bNoUI), failedAt);
}

int32_t clsFileSystem::DeleteFolder(std::string_view strSource, bool /*bForce*/, bool bNoUI) const {
  return ShellFileOperation(kShellDelete, WithoutTrailingSeparator(strSource), {}, PlainFlags(bNoUI));
}

int32_t clsFileSystem::RenameFolder(std::string_view strSource, std::string_view strDestination, bool bNoUI) const {
  return ShellFileOperation(kShellRename, WithoutTrailingSeparator(strSource), WithoutTrailingSeparator(strDestination),
                            PlainFlags(bNoUI));
}

int32_t clsFileSystem::CopyFile(std::string_view strSource, std::string_view strDestination, bool bOverWriteFiles,
                                bool bNoUI) const {
  return ShellFileOperation(kShellCopy, strSource, strDestination, BaseFlags(bOverWriteFiles, bNoUI));
}

int32_t clsFileSystem::MoveFile(std::string_view strSource, std::string_view strDestination, bool bOverWriteFiles,
                                bool bNoUI) const {
  return ShellFileOperation(kShellMove, strSource, strDestination, BaseFlags(bOverWriteFiles, bNoUI));
}

int32_t clsFileSystem::DeleteFile(std::string_view strSource, bool /*bForce*/, bool bNoUI) const {
  return ShellFileOperation(kShellDelete, strSource, {}, PlainFlags(bNoUI));
}

int32_t clsFileSystem::RenameFile(std::string_view strSource, std::string_view strDestination, bool bNoUI) const {
  return ShellFileOperation(kShellRename, strSource, strDestination, PlainFlags(bNoUI));
}

std::string clsFileSystem::GetEnvironmentVar(std::string_view strEnvName) const {
  const char* value = std::getenv(std::string(strEnvName).c_str());
  return value ? std::string(value) : std::string();
}

}  // namespace korm
