#include "updater/tk_unrar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "common/date_time.h"
#include "common/file_handle.h"
#include "common/tree_at.h"
#include "platform/fd/write_all.h"
#include "updater/archive_reader.h"
#include "updater/rar_error_text.h"
#include "updater/rar5_prepare.h"
#include "updater/rar_data_sums.h"
#include "updater/rar_keys.h"
#include "updater/rar_prepare.h"
#include "updater/regular_file.h"
#include "updater/safe_entry_path.h"
#include "updater/updater_log.h"

namespace tarnex {
namespace {

enum class Opened { kOk, kFailed, kNotRar };

constexpr mode_t kNoWriteByOthers = S_IWGRP | S_IWOTH;

// The archive mapped, never read whole: its size is only what the file
// claims (a sparse file declares gigabytes it does not hold), so nothing is
// sized from it before its first bytes show a RAR signature, and then only
// the pages the readers touch are read.
Opened OpenArchive(const std::string& path, int held, ArchiveBytes& bytes) {
  struct stat st {};
  korm::FileHandle in;
  if (held >= 0) {
    in.reset(::fcntl(held, F_DUPFD_CLOEXEC, 0));
  } else {
    const korm::FileHandle at(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (at.valid() && ::fstat(at.get(), &st) == 0) in = OpenRegularForReading(at.get(), st);
  }
  if (!in.valid() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Opened::kFailed;
  uint8_t head[kRarSignatureSize];
  ssize_t got = 0;
  do got = ::pread(in.get(), head, sizeof head, 0);
  while (got < 0 && errno == EINTR);
  if (got < 0) return Opened::kFailed;
  if (!HasRarSignature(head, static_cast<size_t>(got))) return Opened::kNotRar;
  return bytes.Map(in.get(), static_cast<size_t>(st.st_size)) ? Opened::kOk : Opened::kFailed;
}

// Why the files of an archive do not show it was made with the password;
// empty when they do. Folders carry no data and are not counted.
std::string NotProven(const PreparedArchive& archive) {
  constexpr const char* kHowToMake = " (an update archive must be made with encrypted headers, `rar a -hp`)";
  // Whatever checksum a file carries proves at most its contents: the name,
  // folder and mode it goes under lie in the plain headers. Blocks read in
  // plain before the encrypted ones are such headers, whatever follows; an
  // end block first is one, whatever lies beyond it.
  const std::string plainHeaders =
      std::string("The archive's headers are not encrypted, so nothing shows that the names, folders and modes of "
                  "its files were made with the update password") +
      kHowToMake;
  if (archive.encryptedAfterPlain || archive.endedFirst) return plainHeaders;
  const std::vector<RarFileFacts>& files = archive.files;
  const auto isFile = [](const RarFileFacts& file) { return !file.directory; };
  if (std::none_of(files.begin(), files.end(), isFile)) return "The archive holds no files";
  if (std::any_of(files.begin(), files.end(), [&](const RarFileFacts& f) { return isFile(f) && !f.encrypted; }))
    return "The archive holds files that are not encrypted, so it was not made with the update password";
  if (!archive.headersEncrypted) return plainHeaders;
  // Each file on its own: one genuine file beside forged ones proves
  // nothing of them.
  if (std::any_of(files.begin(), files.end(), [&](const RarFileFacts& f) { return isFile(f) && !f.passwordSum; }))
    return std::string("The archive's encrypted files carry too little to test the password, so it does not show "
                       "it was made with the update password") +
           kHowToMake;
  return {};
}

std::string SystemReason(int error) { return std::generic_category().message(error); }

// What a redirection record makes of an entry, for the log.
std::string LinkKind(const RarFileFacts* facts) {
  if (!facts || !facts->redirection) return "a link";
  std::string kind;
  switch (facts->redirectionType) {
    case kRar5UnixLink: kind = "a symbolic link"; break;
    case kRar5WindowsLink: kind = "a Windows symbolic link"; break;
    case kRar5Junction: kind = "a junction"; break;
    case kRar5HardLink: kind = "a hard link"; break;
    case kRar5FileCopy: kind = "a file copy (a link to another entry)"; break;
    default: kind = "a link of unknown type " + std::to_string(facts->redirectionType); break;
  }
  return kind + " to \"" + LoggedName(facts->redirectionTarget) + "\"";
}

// The folder that holds an entry's last part, each folder on the way made
// (when missing) and opened within the one above, never through a link;
// for a folder entry, the folder itself. `leaf` receives the last part
// (empty for a folder entry). Invalid, with errno set, on failure.
korm::FileHandle EntryFolder(int dest, const std::string& relative, bool isFolder, std::string& leaf) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= relative.size();) {
    const size_t slash = std::min(relative.find('/', start), relative.size());
    parts.push_back(relative.substr(start, slash - start));
    start = slash + 1;
  }
  leaf.clear();
  if (!isFolder) {
    leaf = parts.back();
    parts.pop_back();
  }
  korm::FileHandle folder(::fcntl(dest, F_DUPFD_CLOEXEC, 0));
  for (const auto& part : parts) {
    if (!folder.valid()) break;
    if (::mkdirat(folder.get(), part.c_str(), 0755) != 0 && errno != EEXIST) return {};
    folder = korm::OpenFolderAt(folder.get(), part);
  }
  return folder;
}

}  // namespace

UnrarSeams& UnrarSeamsForTests() {
  static UnrarSeams seams;
  return seams;
}

CTKUnrar::CTKUnrar(CTKUnrarEvents* listener) : listener_(listener ? listener : &unheard_) {}

bool CTKUnrar::ListRarFiles(const std::string& strRarFile, std::vector<std::string>& arrstrFilenames,
                            const std::string& strPassword) {
  return Work(Mode::kList, strRarFile, strPassword, &arrstrFilenames);
}

bool CTKUnrar::TestRarFiles(const std::string& strRarFile, const std::string& strPassword) {
  return Work(Mode::kTest, strRarFile, strPassword, nullptr);
}

bool CTKUnrar::ExtractRarFiles(const std::string& strRarFile, const std::string& strDestPath,
                               const std::string& strPassword) {
  std::error_code ec;
  std::filesystem::create_directories(strDestPath, ec);
  const korm::FileHandle dest(::open(strDestPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return ExtractRarFilesAt(strRarFile, dest.get(), strPassword);
}

bool CTKUnrar::ExtractRarFilesAt(const std::string& strRarFile, int destDir, const std::string& strPassword) {
  return ExtractRarFilesAt(strRarFile, -1, destDir, strPassword);
}

bool CTKUnrar::ExtractRarFilesAt(const std::string& strRarFile, int archive, int destDir,
                                 const std::string& strPassword) {
  destDir_ = destDir;
  archive_ = archive;
  withoutUnixMode_.clear();
  const bool done = Work(Mode::kExtract, strRarFile, strPassword, nullptr);
  destDir_ = archive_ = -1;
  return done;
}

bool CTKUnrar::ProveRarFilesAt(const std::string& strRarFile, int archive, const std::string& strPassword) {
  archive_ = archive;
  proving_ = true;
  const bool proven = Work(Mode::kTest, strRarFile, strPassword, nullptr);
  proving_ = false;
  archive_ = -1;
  return proven;
}

void CTKUnrar::ReportProcessError(int32_t code, const std::string& text, const std::string& name,
                                  const std::string& logSuffix) {
  strLastErrorMsg_ = text;
  listener_->ProcessError(code, text, name);
  // An archive not yet shown to be made with the password has no entry
  // named.
  WriteUpdaterLog(proving_ ? text : text + logSuffix);
}

std::string CTKUnrar::AskPassword() {
  passwordFlag_ = true;
  std::string answer;
  listener_->MissingPassword(answer);
  WriteUpdaterLog("password wrong");
  if (answer.empty()) answer = "CTKUnrar" + korm::TimeStamp(korm::Now());
  return answer;
}

void CTKUnrar::Delivered(size_t blockSize) {
  bytesDelivered_ += static_cast<double>(blockSize);
  if (currentFileSize_ == 0) return;
  const double percent = std::round(bytesDelivered_ / currentFileSize_ * 100.0);
  if (percent > percentShown_ + intProgressSteps_) {
    listener_->Progress(currentFileSize_, bytesDelivered_);
    percentShown_ = static_cast<int16_t>(percentShown_ + intProgressSteps_);
  }
}

bool CTKUnrar::Work(Mode mode, const std::string& rarFile, const std::string& password,
                    std::vector<std::string>* names) {
  bool result = false;
  size_t writeIndex = 0;
  if (mode == Mode::kList && names->size() <= 1) {
    ReportProcessError(kErrArrayTooSmall, ProcessErrorText(kErrArrayTooSmall, passwordFlag_), "",
                       ",Currentfile name:" + LoggedName(rarFile));
    return false;
  }

  // Open: the file, its headers and (for an encrypted archive) the
  // decrypted stream that libarchive reads.
  int32_t openError = 0;
  std::string openCause;
  bool passwordMayBeWrong = false;
  bool plainHeaders = false;
  ArchiveBytes bytes;
  PreparedArchive prepared;
  std::unique_ptr<ArchiveReader> reader;
  if (!password.empty()) passwordFlag_ = true;
  if (const Opened opened = OpenArchive(rarFile, archive_, bytes); opened != Opened::kOk) {
    openError = opened == Opened::kNotRar ? kErrBadArchive : kErrOpen;
  } else {
    const auto ask = [&] { return password.empty() ? AskPassword() : password; };
    // An archive that must show it was made with the password is known
    // refused by its first plain header: no key is derived for it.
    const PrepareRule rule = proving_ ? PrepareRule::kEncryptedHeaders : PrepareRule::kAnyArchive;
    switch (PrepareArchive(std::move(bytes), ask, prepared, rule, &derivedKeys_)) {
      case PrepareStatus::kOk: break;
      // Its plain headers were read for what they tell; NotProven says why
      // it is refused, and nothing else of it is read.
      case PrepareStatus::kHeadersNotEncrypted: plainHeaders = true; break;
      case PrepareStatus::kTooManyKeyDerivations:
        openError = kErrBadData;
        openCause = "the archive asks for more than " + std::to_string(kRarMaxKeyDerivations) +
                    " password key derivations (each costs seconds)";
        break;
      case PrepareStatus::kNotRar: openError = kErrBadArchive; break;
      case PrepareStatus::kBrokenHeader: openError = kErrBadData; break;
      case PrepareStatus::kWrongPassword: openError = kErrBadPassword; break;
      case PrepareStatus::kTypeAndModeDisagree:
        openError = kErrBadData;
        openCause = "a file's mode says it is no regular file, or a folder's that it is no folder";
        break;
      case PrepareStatus::kBrokenHeaderOrWrongPassword:
        openError = kErrBadData;
        passwordMayBeWrong = true;
        break;
    }
    std::string error;
    if (!openError && !plainHeaders && !(reader = ArchiveReader::Open(prepared.bytes, error))) openError = kErrBadData;
  }
  if (openError) {
    strLastErrorMsg_ = OpenErrorText(openError, passwordMayBeWrong);
    listener_->OpenError(openError, strLastErrorMsg_, rarFile);
    WriteUpdaterLog(openCause.empty() ? strLastErrorMsg_ : strLastErrorMsg_ + ": " + openCause);
    return false;
  }

  if (proving_) {
    if (const std::string why = NotProven(prepared); !why.empty()) {
      strLastErrorMsg_ = why;
      WriteUpdaterLog(strLastErrorMsg_ + ": \"" + LoggedName(rarFile) + "\"");
      return false;
    }
  }
  ReportComment(rarFile, prepared);

  std::string lastName;
  currentFileSize_ = bytesDelivered_ = 0;
  percentShown_ = 0;
  bool carryOn = false;
  listener_->NextVolumne(rarFile, carryOn);

  ArchiveEntry entry;
  for (size_t fileIndex = 0;; ++fileIndex) {
    ArchiveReader::Next next = reader->NextEntry(entry);
    // The reader ending before every file the headers name was met is a
    // broken archive, never a complete one.
    if (next == ArchiveReader::Next::kEnd && fileIndex < prepared.files.size()) next = ArchiveReader::Next::kBroken;
    if (next == ArchiveReader::Next::kEnd) {
      // Nothing failed, yet nothing came through: the log says why.
      if (fileIndex == 0) WriteUpdaterLog("The archive holds no files: \"" + LoggedName(rarFile) + "\"");
      break;
    }
    if (next == ArchiveReader::Next::kBroken) {
      // A header libarchive cannot read ends the work as a failure, never as
      // success. It refuses the files of solid RAR 4 archives this way.
      if (prepared.rar4 && prepared.solid)
        ReportProcessError(kErrUnknownFormat, ProcessErrorText(kErrUnknownFormat, passwordFlag_), rarFile);
      else
        ReportProcessError(kErrBadData, OpenErrorText(kErrBadData), rarFile);
      result = false;
      break;
    }
    const RarFileFacts facts = fileIndex < prepared.files.size() ? prepared.files[fileIndex] : RarFileFacts{};
    if (entry.name != lastName) {
      currentFileSize_ = static_cast<double>(entry.size);
      bytesDelivered_ = 0;
      percentShown_ = 0;
      listener_->ProcessingFile(entry.name, currentFileSize_, korm::Now(),
                                static_cast<int16_t>(facts.unpackVersion / 10),
                                static_cast<int16_t>(facts.unpackVersion % 10), facts.method,
                                static_cast<int32_t>(facts.attributes));
      if (!proving_)
        WriteUpdaterLog("Extracting " + LoggedName(entry.name) + ",Size:" + std::to_string(entry.size) + " Bytes");
      lastName = entry.name;
      if (mode == Mode::kList) {
        if (writeIndex > names->size() - 1) {
          ReportProcessError(kErrArrayTooSmall, ProcessErrorText(kErrArrayTooSmall, passwordFlag_), entry.name,
                             ",CurrentFilename:" + LoggedName(entry.name));
          result = false;
          break;
        }
        (*names)[writeIndex++] = entry.name;
      }
    }
    cause_.clear();
    if (const auto seam = UnrarSeamsForTests().beforeEntry) seam(proving_, fileIndex);
    const int32_t code = ProcessEntry(mode, *reader, entry, prepared, fileIndex);
    if (code != 0) {
      // The log names why, where the library's code alone would not.
      ReportProcessError(code, ProcessErrorText(code, passwordFlag_), entry.name,
                         cause_.empty() ? "" : ": " + cause_ + ": \"" + LoggedName(entry.name) + "\"");
      result = false;
      break;
    }
    result = true;
  }
  return result;
}

namespace {

constexpr size_t kCommentBufferSize = 16384;

// The comment's bytes: as stored, or unpacked (and checked) from the
// one-file archive that holds it. 0 or a comment error code.
int32_t CommentBytes(const RarComment& comment, std::string& text) {
  switch (comment.state) {
    case RarComment::State::kNone: return 0;
    case RarComment::State::kBroken: return kErrBadData;
    case RarComment::State::kUnknownFormat: return kErrUnknownFormat;
    case RarComment::State::kFound: break;
  }
  if (comment.archive.empty()) {
    text.assign(comment.text.begin(), comment.text.end());
    return 0;
  }
  std::string error;
  const std::unique_ptr<ArchiveReader> reader = ArchiveReader::Open(comment.archive, error);
  ArchiveEntry entry;
  if (!reader || reader->NextEntry(entry) != ArchiveReader::Next::kEntry) return kErrBadData;
  DataSums sums(&comment.facts);
  const bool read = reader->ReadData(
      [&](const uint8_t* data, size_t size) {
        sums.Add(data, size);
        text.append(reinterpret_cast<const char*>(data), size);
        return true;
      },
      error);
  if (!read || !sums.Match()) return kErrBadData;
  return 0;
}

}  // namespace

void CTKUnrar::ReportComment(const std::string& rarFile, const PreparedArchive& prepared) {
  std::string text;
  int32_t state = CommentBytes(prepared.comment, text);
  if (state == 0 && prepared.comment.state == RarComment::State::kNone) return;
  // The library fills a buffer of blanks: the comment and its closing NUL,
  // or as much as fits (without the NUL) when it is too long.
  std::string buffer(kCommentBufferSize, ' ');
  if (state == 0) {
    if (text.size() + 1 > buffer.size()) {
      state = kErrSmallBuffer;
    } else {
      buffer.replace(0, text.size(), text);
      buffer[text.size()] = '\0';
      listener_->CommentFound(rarFile, buffer);
      return;
    }
  }
  strLastErrorMsg_ = CommentErrorText(state);
  listener_->CommentError(state, strLastErrorMsg_, rarFile);
  WriteUpdaterLog(strLastErrorMsg_);
}

int32_t CTKUnrar::ProcessEntry(Mode mode, ArchiveReader& reader, const ArchiveEntry& entry,
                               const PreparedArchive& prepared, size_t fileIndex) {
  if (mode == Mode::kList) return reader.SkipData() ? 0 : kErrBadData;
  if (prepared.multiVolume) {
    // Only the volume in hand can be read: moving on to the next one is
    // refused, as an unanswered volume question would.
    bool carryOn = false;
    listener_->NextVolumne(std::filesystem::path(entry.name).filename().string(), carryOn);
    return kErrOpen;
  }
  if (prepared.rar4 && prepared.solid) return kErrUnknownFormat;
  const RarFileFacts* facts = fileIndex < prepared.files.size() ? &prepared.files[fileIndex] : nullptr;

  // Every redirection record is a link, whatever libarchive makes of it: a
  // file copy too, which carries no data of its own.
  const bool link = entry.link || (facts && facts->redirection);
  std::optional<std::string> relative;
  if (mode == Mode::kExtract) {
    relative = SafeRelativePath(entry.name, &cause_);
    if (!relative) return kErrCreate;
    if (link) {
      cause_ = "the entry is " + LinkKind(facts);
      return kErrCreate;
    }
  }
  if (facts && facts->wrongPassword) return kErrBadData;

  korm::FileHandle out;
  if (mode == Mode::kExtract) {
    std::string leaf;
    const korm::FileHandle folder = EntryFolder(destDir_, *relative, entry.directory, leaf);
    if (!folder.valid()) {
      cause_ = SystemReason(errno);
      return kErrCreate;
    }
    if (entry.directory) return 0;
    if (facts && !facts->unixMode) withoutUnixMode_.push_back(*relative);
    // Never follows a link at the name. Nothing made here lets group or
    // others write, so no named entry of an inherited default ACL gets
    // write through the mask either.
    const mode_t given = entry.permissions & 0777;
    const mode_t mode = (given ? given : 0644) & ~kNoWriteByOthers;
    out = korm::FileHandle(
        ::openat(folder.get(), leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!out.valid()) {
      cause_ = SystemReason(errno);
      return kErrCreate;
    }
  }
  // Folders and links carry no data of their own.
  if (entry.directory || link) return 0;

  DataSums sums(facts);
  int writeError = 0;
  std::string error;
  const bool unpacked = reader.ReadData(
      [&](const uint8_t* data, size_t size) {
        sums.Add(data, size);
        if (out.valid() && (writeError = plat::WriteAll(out.get(), data, size)) != 0) return false;
        Delivered(size);
        return true;
      },
      error);
  if (writeError) {
    cause_ = SystemReason(writeError);
    return kErrWrite;
  }
  if (!unpacked) return kErrBadData;
  if (!sums.Match()) return kErrBadData;
  // Closed here, so a write the kernel could not finish is seen.
  if (out.valid() && ::close(out.release()) != 0) {
    cause_ = SystemReason(errno);
    return kErrClose;
  }
  return 0;
}

}  // namespace tarnex
