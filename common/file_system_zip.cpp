// Zip archives of clsFileSystem, handled in place and synchronously.
#include <dirent.h>

#include <memory>
#include <string>
#include <utility>

#include "common/file_system.h"
#include "common/zip_archive.h"
#include "platform/com/error.h"

namespace korm {
namespace {

// The end-of-central-directory record of an archive with no entries.
const std::vector<uint8_t> kEmptyZip = {80, 75, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// Items at the top level of a folder or archive; -1 when it does not open.
int64_t TopLevelCount(const clsFileSystem& fs, const std::string& path) {
  if (fs.FolderExists(path)) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
    if (!dir) return -1;
    int64_t n = 0;
    while (const dirent* e = ::readdir(dir.get())) {
      const std::string_view name(e->d_name);
      if (name != "." && name != "..") ++n;
    }
    return n;
  }
  const auto names = zip::TopLevelNames(path);
  return names ? static_cast<int64_t>(names->size()) : -1;
}

}  // namespace

bool clsFileSystem::CreateZipFile(std::string_view strZipFileName) const {
  return WriteBytesToFile(strZipFileName, kEmptyZip, false, false);
}

bool clsFileSystem::AddToZipFile(std::string_view StrSrc, std::string_view strZipFileName) const {
  switch (zip::AddItem(std::string(strZipFileName), std::string(StrSrc))) {
    case zip::AddResult::kAdded: return true;
    case zip::AddResult::kFailed: return false;
    case zip::AddResult::kNotAnArchive: break;
  }
  com::Raise(com::kErrObjectNotSet, "clsFileSystem.AddToZipFile");
}

com::Variant clsFileSystem::UnzipFile(std::string_view strZipFileName, std::string_view strDestDir,
                                      bool bCreateDestDir, const zip::Bounds& bounds, std::string* fault) const {
  if (bCreateDestDir && !FolderExists(strDestDir)) CreateFolder(strDestDir);
  const std::string archive(strZipFileName);
  if (!zip::TopLevelNames(archive) || !FolderExists(strDestDir))
    com::Raise(com::kErrObjectNotSet, "clsFileSystem.UnzipFile");
  zip::Extraction done = zip::ExtractAll(archive, std::string(strDestDir), bounds);
  if (fault) *fault = std::move(done.fault);
  return com::Variant(done.result == zip::ExtractResult::kComplete);
}

bool clsFileSystem::ZipReady(std::string_view strFileName, int32_t lngCount, com::ObjectRef* /*oApp*/) const {
  const int64_t n = TopLevelCount(*this, std::string(strFileName));
  if (n < 0) com::Raise(com::kErrObjectNotSet, "clsFileSystem.ZipReady");
  return n == lngCount;
}

}  // namespace korm
