#pragma once
// CTKUnrar: lists, tests or extracts one RAR archive per call, optionally
// with a password; reports through events, keeps its last error text and
// logs one line per file and per error.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/date.h"
#include "updater/rar_derived_keys.h"

namespace tarnex {

class ArchiveReader;
struct ArchiveEntry;
struct PreparedArchive;

// The events; a listener overrides what it wants to hear. Answers by
// reference start as the defaults an unheard event leaves.
class CTKUnrarEvents {
 public:
  virtual ~CTKUnrarEvents() = default;
  virtual void OpenError(int32_t lngErrorNo, const std::string& strErrorMsg, const std::string& strFileName) {}
  virtual void ProcessError(int32_t lngErrorNo, const std::string& strErrorMsg, const std::string& strFileName) {}
  virtual void CommentError(int32_t lngErrorNo, const std::string& strErrorMsg, const std::string& strFileName) {}
  virtual void CommentFound(const std::string& strFileName, const std::string& strComment) {}
  virtual void ProcessingFile(const std::string& strFileName, double dblFileSize, com::Date datFileTime,
                              int16_t intMajorVer, int16_t intMinorVer, int32_t lngPackingMethod,
                              int32_t lngFileAttr) {}
  virtual void NextVolumne(const std::string& strFileName, bool& blnContinue) {}
  virtual void MissingFile(const std::string& strFileName, std::string& strNewFilename) {}
  virtual void MissingPassword(std::string& strNewPassword) {}
  virtual void Progress(double dblFileSize, double dblExtracted) {}
};

// Where tests reach the work on each entry: called before an entry of the
// archive is tested (`proving`) or written.
struct UnrarSeams {
  void (*beforeEntry)(bool proving, size_t fileIndex) = nullptr;
};
UnrarSeams& UnrarSeamsForTests();

class CTKUnrar {
 public:
  explicit CTKUnrar(CTKUnrarEvents* listener = nullptr);

  // Writes the names from index 0 on into the caller's sized array, which
  // must have more than one element and is never resized.
  bool ListRarFiles(const std::string& strRarFile, std::vector<std::string>& arrstrFilenames,
                    const std::string& strPassword);
  bool TestRarFiles(const std::string& strRarFile, const std::string& strPassword);
  // Recreates the archived relative paths below strDestPath; entries that
  // would land outside it (absolute, "..", links) fail the extraction.
  bool ExtractRarFiles(const std::string& strRarFile, const std::string& strDestPath,
                       const std::string& strPassword);
  // The same below a folder held open: every folder of an entry is made
  // or opened within the one above it, never through a link.
  bool ExtractRarFilesAt(const std::string& strRarFile, int destDir, const std::string& strPassword);
  // The same from the archive file held open as `archive`; strRarFile only
  // names it.
  bool ExtractRarFilesAt(const std::string& strRarFile, int archive, int destDir, const std::string& strPassword);

  // For an archive that must show it was made with the password before
  // anything of it is named or applied: tests every entry of the archive
  // held open as `archive` without a log line naming one. True only when
  // every header is encrypted, every file is encrypted (folders carry no
  // data) and comes through with the password; an archive holding any
  // other file fails whole, one with a header in plain without a key
  // derived.
  bool ProveRarFilesAt(const std::string& strRarFile, int archive, const std::string& strPassword);

  // The files the last extraction made from entries that carry no Unix
  // mode (an archive made on Windows), relative to its folder.
  const std::vector<std::string>& FilesWithoutUnixMode() const { return withoutUnixMode_; }

  int16_t intProgressSteps() const { return intProgressSteps_; }
  void intProgressSteps(int16_t newValue) { intProgressSteps_ = newValue; }
  const std::string& strLastErrorMsg() const { return strLastErrorMsg_; }

 private:
  enum class Mode { kExtract = 0, kTest = 1, kList = 2 };

  bool Work(Mode mode, const std::string& rarFile, const std::string& password,
            std::vector<std::string>* names);
  // Unpacks (and for extract mode writes) one entry; 0 or an error code.
  int32_t ProcessEntry(Mode mode, ArchiveReader& reader, const ArchiveEntry& entry,
                       const PreparedArchive& prepared, size_t fileIndex);
  // Raises CommentFound with the comment buffer, or CommentError.
  void ReportComment(const std::string& rarFile, const PreparedArchive& prepared);
  // The library's "data delivered" message.
  void Delivered(size_t blockSize);
  // The library's password request: the listener's answer or a substitute.
  std::string AskPassword();
  void ReportProcessError(int32_t code, const std::string& text, const std::string& name,
                          const std::string& logSuffix = {});

  CTKUnrarEvents* listener_;
  CTKUnrarEvents unheard_;
  int16_t intProgressSteps_ = 4;
  std::string strLastErrorMsg_;
  bool passwordFlag_ = false;
  double currentFileSize_ = 0;
  double bytesDelivered_ = 0;
  int16_t percentShown_ = 0;
  // Why the entry in work failed, where the error code alone does not say
  // (the name refused, the system's reason); empty otherwise.
  std::string cause_;
  // The folder an extraction writes below.
  int destDir_ = -1;
  // The archive file held open, when the extraction was given one.
  int archive_ = -1;
  // Proving: no entry is named in the log, and a file that is not
  // encrypted fails the archive.
  bool proving_ = false;
  std::vector<std::string> withoutUnixMode_;
  // Kept from one operation to the next: proving an archive and then
  // extracting it derives each of its keys once.
  RarDerivedKeys derivedKeys_;
};

}  // namespace tarnex
