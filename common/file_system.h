#pragma once
// clsFileSystem: the file-system service on the local file system, with '/'
// as separator: path texts, existence tests, folder creation, finds that
// return file and folder entries, copy/move/delete/rename, raw handles with
// sharing, whole-file loading, byte writing and zip archives.
//
// The service holds no state; every member reads the disk anew. Members that
// need a desktop (icons, pictures) answer with nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_entry.h"
#include "common/file_entry_list.h"
#include "common/file_time.h"
#include "common/memory_stream.h"
#include "common/zip_archive.h"
#include "platform/com/object.h"
#include "platform/com/variant.h"

namespace korm {

enum SpecialFolderConst : int32_t { TemporaryFolder = 2 };

// Modes of GetFileHandle.
enum FileHandleMode : int32_t { kHandleRead = 1, kHandleWrite = 2, kHandleAppend = 3 };

class clsFileSystem : public com::Object {
 public:
  std::string TypeName() const override { return "clsFileSystem"; }

  // Local time in whole seconds; 0 for a stamp that cannot be converted.
  com::Date FileTimeToDate(const FILETIME& lpFileTime) const;
  // There are no shell icons here: always null, with an empty type name.
  com::ObjectRef FileExtractIcon(std::string_view strFileName, std::string& strTypeName) const;

  // Joins with exactly one separator at the seam.
  std::string BuildPath(std::string_view strPath, std::string_view strName) const;
  // Splits at the last '.' of the whole text; the suffix keeps its dot.
  void GetNamePart(std::string_view strFileName, std::string* strNamePart = nullptr,
                   std::string* strSuffixPart = nullptr) const;
  // Splits at the last separator after one trailing separator is dropped. A
  // separator at position 1 or 2 does not split: an absolute text then is all
  // path, any other text all name.
  void GetPathPart(std::string_view strFilePath, std::string* strPathPart = nullptr,
                   std::string* strNamePart = nullptr) const;

  // The folder the path names (one trailing separator ignored), or null.
  std::shared_ptr<clsFolder> GetFolder(std::string_view strPath) const;
  // TemporaryFolder: $TMPDIR, or /tmp when it is empty; other values: "".
  std::string GetSpecialFolder(SpecialFolderConst SpecialFolder) const;
  // The first match of a find over the path (wildcards allowed in its last
  // part) when that match is a file, else null. The entry keeps the path as given.
  std::shared_ptr<clsFile> GetFile(std::string_view strPath) const;
  // The files, and the folders whose names do not begin with '.', in a folder;
  // an empty list for a folder that does not exist.
  std::shared_ptr<clsFiles> EnumFilesFromFolder(std::string_view strPath) const;
  std::shared_ptr<clsFolders> EnumFoldersFromFolder(std::string_view strPath) const;

  // True for an existing item that is not a folder.
  bool FileExists(std::string_view strPath) const;
  bool FolderExists(std::string_view strPath) const;
  // Creates exactly one folder: non-zero on success, 0 when it exists, its
  // parent is missing or the path is invalid.
  int32_t CreateFolder(std::string_view strPath) const;

  // Copy, move, delete and rename: 0 on success, else a system error number.
  // The destination names the target itself (or, for a source with
  // wildcards, the folder the matches go into); missing destination folders
  // are made; existing targets are replaced only with bOverWriteFiles. A
  // rename never replaces. Deletes are permanent. bNoUI and bForce change
  // nothing: there is never a dialog.
  int32_t CopyFolder(std::string_view strSource, std::string_view strDestination, bool bOverWriteFiles = true,
                     bool bNoUI = false) const;
  // A move first looks over every item and refuses, moving nothing, what it
  // would refuse on the way; `failedAt` receives the item a failure stopped at.
  int32_t MoveFolder(std::string_view strSource, std::string_view strDestination, bool bOverWriteFiles = true,
                     bool bNoUI = false, std::string* failedAt = nullptr) const;
  int32_t DeleteFolder(std::string_view strSource, bool bForce = false, bool bNoUI = false) const;
  int32_t RenameFolder(std::string_view strSource, std::string_view strDestination, bool bNoUI = false) const;
  int32_t CopyFile(std::string_view strSource, std::string_view strDestination, bool bOverWriteFiles = true,
                   bool bNoUI = false) const;
  int32_t MoveFile(std::string_view strSource, std::string_view strDestination, bool bOverWriteFiles = true,
                   bool bNoUI = false) const;
  int32_t DeleteFile(std::string_view strSource, bool bForce = false, bool bNoUI = false) const;
  int32_t RenameFile(std::string_view strSource, std::string_view strDestination, bool bNoUI = false) const;

  // The variable's value; "" when it is not set.
  std::string GetEnvironmentVar(std::string_view strEnvName) const;

  // A file descriptor the caller owns (wrap it in a FileHandle), or -1.
  // Read (1) shares reading only; write (2, emptied after the lock is held)
  // and append (3) share nothing; other modes fail. Every mode but read first
  // makes a read-only file writable.
  int32_t GetFileHandle(std::string_view Filename, int32_t lngMode) const;
  // There is no picture support here: always null.
  com::ObjectRef LoadPicture(std::string_view strFileName) const;
  // The whole file as a stream at position 0; null when the file cannot be
  // opened for reading or reads short; error 9 for an empty file.
  std::shared_ptr<MemoryStream> LoadFileToStream(std::string_view strFileName) const;
  // Writes (or appends) bytes through an exclusive open; with bUnicode the
  // UTF-16LE byte-order mark goes first into an empty file. False when the
  // file cannot be opened or the write fails; error 9 for an empty buffer.
  bool WriteBytesToFile(std::string_view strFileName, const std::vector<uint8_t>& Buffer, bool bAppand,
                        bool bUnicode) const;

  // Creates (or replaces) an empty zip archive.
  bool CreateZipFile(std::string_view strZipFileName) const;
  // Adds a file or folder at the archive's top level under its own name;
  // False when it is missing or the archive holds that name already. Error
  // 91 when the archive does not open as a zip archive.
  bool AddToZipFile(std::string_view StrSrc, std::string_view strZipFileName) const;
  // Unpacks the archive into the folder (made first, one level, when asked);
  // a Boolean: True when every entry was written. Entries that would land
  // outside the folder, or pass the bounds, are refused (zip::ExtractAll);
  // fault, when given, receives why it is False. Error 91 when the archive
  // or the folder does not open.
  com::Variant UnzipFile(std::string_view strZipFileName, std::string_view strDestDir, bool bCreateDestDir = false,
                         const zip::Bounds& bounds = zip::kDefaultBounds, std::string* fault = nullptr) const;
  // Whether the archive (or folder) holds lngCount items at its top level.
  // oApp is accepted and left as it is. Error 91 when it does not open.
  bool ZipReady(std::string_view strFileName, int32_t lngCount, com::ObjectRef* oApp = nullptr) const;

 private:
  // A stream over the bytes; an empty growable one for no buffer; null for an
  // empty buffer.
  static std::shared_ptr<MemoryStream> StreamFromBytes(std::vector<uint8_t>* bytes);
  // The reference the entries keep to their service.
  std::shared_ptr<const clsFileSystem> Self() const;
};

}  // namespace korm
